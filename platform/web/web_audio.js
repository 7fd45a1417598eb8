// The page's side of the browser audio (web_audio.cpp), linked with
// --js-library. Its state is one object on Module, made by the first call;
// clips and voices are numbered there and C++ keeps only the numbers.
mergeInto(LibraryManager.library, {
  tessoro_audio_open: function() {
    if (Module.tessoroAudio) return Module.tessoroAudio.ctx ? 1 : 0;
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    const a = Module.tessoroAudio = { ctx: null, next: 1, clips: new Map(), voices: new Map(),
                                      music: null, musicWanted: false, hidden: false,
                                      touched: false, fallback: false };
    if (!Context) return 0;
    a.ctx = new Context();
    // Where Ogg Vorbis does not decode, each clip's MP3 copy (made by
    // tools/make_fallback_sounds.py) is fetched beside the page instead;
    // browsers that play Ogg never ask for them.
    const probe = document.createElement("audio");
    a.fallback = Module.tessoroAudioFallback === true ||
                 !(probe.canPlayType && probe.canPlayType('audio/ogg; codecs="vorbis"') !== "");
    a.fetchCopy = (name) => {
      const url = "sounds-fallback/" + name.replace(/\.ogg$/, "") + ".mp3";
      return fetch(url).then((r) => {
        if (!r.ok) throw new Error(url + ": HTTP " + r.status);
        // The page's worker keeps it for offline play, also on the visit
        // that installed it (whose fetches it did not see).
        if (navigator.serviceWorker) {
          navigator.serviceWorker.ready.then((reg) => { if (reg.active) reg.active.postMessage({ keep: url }); },
                                             () => {});
        }
        return r;
      });
    };
    // The Safari that needs the copies knows only decodeAudioData's
    // callbacks; later browsers return a promise as well.
    a.decode = (bytes) => new Promise((done, failed) => {
      const p = a.ctx.decodeAudioData(bytes, done, (e) => failed(e || new Error("no audio in it")));
      if (p && p.then) p.then(done, failed);
    });
    a.decodeFallback = (clip) => {
      a.fetchCopy(clip.name).then((r) => r.arrayBuffer()).then((bytes) => a.decode(bytes)).then(
          (buffer) => { clip.buffer = buffer; },
          (e) => { console.warn("audio: " + clip.name + " cannot be decoded, nor its copy: " + e); });
    };
    // The music's copy whole, as a blob the element plays: a media element
    // asks a worker for ranges, which some browsers want answered in part.
    a.streamFallback = (clip) => {
      clip.copy = true;
      a.fetchCopy(clip.name).then((r) => r.blob()).then((blob) => {
        if (clip.freed) return;
        clip.url = URL.createObjectURL(blob);
        clip.el.src = clip.url;
        if (a.music === clip) a.playMusic();
      }, (e) => { console.warn("audio: " + clip.name + " cannot be played, nor its copy: " + e); });
    };
    // The music waits for the same gesture as the effects: until then the
    // context is locked, and an element that did start would be heard alone.
    a.playMusic = () => {
      if (!a.music || !a.musicWanted || a.hidden || (!a.touched && a.ctx.state !== "running")) return;
      a.music.el.play().catch(() => {});
    };
    // The browser lets sound start only inside a gesture's handler.
    const gestures = ["pointerdown", "touchend", "click", "keydown"];
    const unlock = () => {
      if (a.hidden) return;
      a.touched = true;
      a.ctx.resume().then(() => {
        if (a.ctx.state !== "running") return;
        for (const g of gestures) window.removeEventListener(g, unlock, true);
      }).catch(() => {});
      a.playMusic();
    };
    for (const g of gestures) window.addEventListener(g, unlock, true);
    a.unlock = unlock;
    // A hidden page is paused: its sound stops with it.
    document.addEventListener("visibilitychange", () => {
      a.hidden = document.visibilityState === "hidden";
      if (a.hidden) {
        a.ctx.suspend().catch(() => {});
        if (a.music) a.music.el.pause();
      } else {
        a.ctx.resume().catch(() => {});
        a.playMusic();
      }
    });
    return 1;
  },
  tessoro_audio_prefer_fallback: function() { Module.tessoroAudioFallback = true; },
  tessoro_audio_plays_fallback: function() { return Module.tessoroAudio && Module.tessoroAudio.fallback ? 1 : 0; },
  tessoro_audio_decode: function(name, bytes, size) {
    const a = Module.tessoroAudio;
    const id = a.next++;
    const clip = { buffer: null, name: UTF8ToString(name) };
    a.clips.set(id, clip);
    if (a.fallback) {
      a.decodeFallback(clip);
      return id;
    }
    // decodeAudioData takes the buffer over: it gets a copy of the bytes.
    // A browser that says it plays Vorbis and then cannot gets the copy.
    a.decode(HEAPU8.slice(bytes, bytes + size).buffer).then(
        (buffer) => { clip.buffer = buffer; },
        (e) => {
          console.warn("audio: " + clip.name + " cannot be decoded (" + e + "); its MP3 copy is fetched");
          a.decodeFallback(clip);
        });
    return id;
  },
  tessoro_audio_music: function(name, bytes, size) {
    const a = Module.tessoroAudio;
    const id = a.next++;
    // The copy streams from its own address; the Ogg bytes are not kept.
    a.clips.set(id, { name: UTF8ToString(name), bytes: a.fallback ? null : HEAPU8.slice(bytes, bytes + size),
                      el: null, url: null });
    return id;
  },
  tessoro_audio_free: function(id) {
    const a = Module.tessoroAudio;
    const clip = a && a.clips.get(id);
    if (!clip) return;
    clip.freed = true;
    if (clip.el) {
      clip.el.pause();
      if (clip.url) URL.revokeObjectURL(clip.url);
      if (a.music === clip) a.music = null;
    }
    a.clips.delete(id);
  },
  tessoro_audio_play: function(clipId, loop, volume) {
    const a = Module.tessoroAudio;
    const clip = a.clips.get(clipId);
    if (!clip || !clip.buffer || a.ctx.state !== "running") return -1;
    const source = a.ctx.createBufferSource();
    source.buffer = clip.buffer;
    source.loop = loop !== 0;
    const gain = a.ctx.createGain();
    gain.gain.value = volume;
    source.connect(gain).connect(a.ctx.destination);
    const voice = a.next++;
    a.voices.set(voice, { source: source, clip: clipId });
    source.onended = () => { a.voices.delete(voice); };
    source.start();
    return voice;
  },
  tessoro_audio_stop: function(voice, clipId) {
    const a = Module.tessoroAudio;
    const v = a.voices.get(voice);
    if (!v || v.clip !== clipId) return;
    v.source.stop();
    a.voices.delete(voice);
  },
  tessoro_audio_play_music: function(clipId, loop, volume) {
    const a = Module.tessoroAudio;
    const clip = a.clips.get(clipId);
    if (!clip) return;
    if (a.music && a.music !== clip) a.music.el.pause();
    if (!clip.el) {
      // Made at the first play: the element decodes as it goes.
      if (clip.bytes) {
        clip.url = URL.createObjectURL(new Blob([clip.bytes], { type: "audio/ogg" }));
        clip.el = new Audio(clip.url);
        clip.bytes = null;
        // An element that cannot play the Ogg after all takes the copy.
        clip.el.addEventListener("error", () => {
          if (clip.copy) return;
          console.warn("audio: " + clip.name + " cannot be played; its MP3 copy is fetched");
          URL.revokeObjectURL(clip.url);
          clip.url = null;
          a.streamFallback(clip);
        });
      } else {
        clip.el = new Audio();
        a.streamFallback(clip);
      }
    }
    clip.el.loop = loop !== 0;
    clip.el.volume = Math.min(1, Math.max(0, volume));
    clip.el.currentTime = 0;
    a.music = clip;
    a.musicWanted = true;
    a.playMusic();
  },
  tessoro_audio_stop_music: function() {
    const a = Module.tessoroAudio;
    a.musicWanted = false;
    if (a.music) a.music.el.pause();
  },
  tessoro_audio_close: function() {
    const a = Module.tessoroAudio;
    if (!a || !a.ctx) return;
    if (a.music) a.music.el.pause();
    a.ctx.close().catch(() => {});
    for (const g of ["pointerdown", "touchend", "click", "keydown"]) window.removeEventListener(g, a.unlock, true);
    Module.tessoroAudio = null;
  }
});
