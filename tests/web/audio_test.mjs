// The browser audio backend in Chromium: silent until the first touch, then
// every shipped clip plays; the lengths it reports from the files match what
// the browser decodes; the music starts with the touch and stops when asked.
// Chromium under a driver lets a page's audio start unasked, whatever the
// autoplay flag says, so the locked state a phone starts in is made here by
// suspending the context before any touch. Forced to the MP3 copies (as a
// browser without Ogg Vorbis), the same clips decode from their copies,
// keep the lengths read from the Ogg files, and play after the first touch;
// a browser that plays Ogg never asks for a copy.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, check, emBuild, launch, phone, run, serve } from "./browser.mjs";

// click.ogg cut to its first page and its last: the length reads as the
// whole clip's, but without its setup header no browser decodes it.
function undecodable(dir) {
  const b = fs.readFileSync(path.join(ROOT, "assets", "sounds", "click.ogg"));
  const second = b.indexOf("OggS", 4);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, "click.ogg"), Buffer.concat([b.subarray(0, second), b.subarray(b.lastIndexOf("OggS"))]));
}

function build(out) {
  undecodable(path.join(out, "odd"));
  emBuild(out, ["tests/web/audio_harness.cpp", "platform/web/web_audio.cpp", "platform/audio/ogg_length.cpp"],
          ["--embed-file", `${path.join(ROOT, "assets", "sounds")}@/sounds`, "--embed-file", `${path.join(out, "odd")}@/odd`,
           "--js-library", path.join(ROOT, "platform", "web", "web_audio.js")]);
}

// Each clip handed to the backend (from /sounds unless a folder is given):
// its number and the length it reports.
function decodeAll(page, clips, folder = "/sounds/") {
  return page.evaluate(([files, dir]) => files.map((f) => {
    const seconds = Module._malloc(8);
    const clip = Module.ccall("harness_decode", "number", ["string", "number", "number"],
                              [dir + f, f === "bgmusic.ogg" ? 1 : 0, seconds]);
    const s = Module.getValue(seconds, "double");
    Module._free(seconds);
    return { file: f, clip, seconds: s };
  }), [clips, folder]);
}

await run(async (keep) => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-audio-"));
  keep({ stop: () => fs.rmSync(out, { recursive: true, force: true }) });
  build(out);
  const clips = fs.readdirSync(path.join(ROOT, "assets", "sounds")).filter((f) => f.endsWith(".ogg")).sort();

  execFileSync("/usr/bin/python3", [path.join(ROOT, "tools", "make_fallback_sounds.py"),
                                    path.join(ROOT, "assets", "sounds"), path.join(out, "sounds-fallback")],
               { stdio: ["ignore", "ignore", "inherit"] });

  const server = keep(await serve(out));
  const browser = keep(await launch());
  const page = await (await phone(browser)).newPage();
  const logs = [];
  const copiesAsked = [];
  page.on("console", (m) => logs.push(m.text()));
  page.on("request", (r) => { if (r.url().includes("sounds-fallback/")) copiesAsked.push(r.url()); });
  await page.goto(server.url);
  await page.waitForFunction(() => window.ready === true);

  check(await page.evaluate(() => Module.ccall("harness_open", "number", [], [])) === 1, "Web Audio opens");
  const decoded = await decodeAll(page, clips);
  check(decoded.every((d) => d.clip >= 0 && d.seconds > 0), `every shipped clip is taken (${clips.length})`);
  const effects = decoded.filter((d) => d.file !== "bgmusic.ogg");
  const music = decoded.find((d) => d.file === "bgmusic.ogg");

  // The browser decodes in the background; its lengths against the files'.
  await page.waitForFunction(() => [...Module.tessoroAudio.clips.values()].every((c) => c.buffer || c.bytes),
                             null, { timeout: 10000 });
  const lengths = await page.evaluate(() => [...Module.tessoroAudio.clips.values()]
                                        .filter((c) => c.buffer).map((c) => [c.name, c.buffer.duration]));
  const off = lengths.filter(([name, d]) => Math.abs(d - decoded.find((x) => x.file === name).seconds) > 0.01);
  check(lengths.length === effects.length && off.length === 0,
        `Chromium decodes every effect to the length read from its file (off: ${JSON.stringify(off)})`);

  await page.evaluate(() => Module.tessoroAudio.ctx.suspend());
  check(await page.evaluate(() => Module.tessoroAudio.ctx.state) === "suspended", "locked as before a touch");
  const before = await page.evaluate((c) => Module.ccall("harness_play", "number", ["number", "number"], [c, 0]),
                                     effects[0].clip);
  check(before === -1, "an effect asked for before the first touch is not kept to play later");
  await page.evaluate((c) => Module.ccall("harness_music", null, ["number"], [c]), music.clip);
  check(await page.evaluate(() => Module.tessoroAudio.music.el.paused), "the music waits for the first touch");

  await page.touchscreen.tap(200, 400);
  await page.waitForFunction(() => Module.tessoroAudio.ctx.state === "running", null, { timeout: 5000 });
  check(true, "the first touch unlocks the sound");
  await page.waitForFunction(() => !Module.tessoroAudio.music.el.paused, null, { timeout: 5000 });
  check(true, "the music the game asked for starts with that touch");

  const voices = await page.evaluate((cs) => cs.map((c) =>
    Module.ccall("harness_play", "number", ["number", "number"], [c, 0])), effects.map((e) => e.clip));
  check(voices.every((v) => v >= 0) && new Set(voices).size === voices.length,
        "after it every effect plays on a voice of its own");
  const loop = await page.evaluate((c) => Module.ccall("harness_play", "number", ["number", "number"], [c, 1]),
                                   effects[0].clip);
  const playing = () => page.evaluate((v) => Module.tessoroAudio.voices.has(v), loop);
  check(await playing(), "a looping effect keeps its voice");
  // Another clip's stop does not stop it (the voice number may be reused).
  await page.evaluate(([v, c]) => Module.ccall("harness_stop", null, ["number", "number"], [v, c]),
                      [loop, effects[1].clip]);
  check(await playing(), "a stop for another clip leaves the voice alone");
  await page.evaluate(([v, c]) => Module.ccall("harness_stop", null, ["number", "number"], [v, c]),
                      [loop, effects[0].clip]);
  check(!(await playing()), "its own stop ends it");

  await page.evaluate(() => Module.ccall("harness_stop_music", null, [], []));
  check(await page.evaluate(() => Module.tessoroAudio.music.el.paused), "the music stops when the game says so");
  await page.evaluate((c) => Module.ccall("harness_free", null, ["number"], [c]), music.clip);
  check(await page.evaluate(() => Module.tessoroAudio.music === null), "a freed track lets go of its element");
  const refused = logs.filter((l) => l.includes("cannot be decoded"));
  check(refused.length === 0, `no clip was refused (${refused})`);
  check(copiesAsked.length === 0, `a browser that plays Ogg fetches no MP3 copy (${copiesAsked})`);
  // Unless a clip does not decode after all: then its copy is fetched.
  const [odd] = await decodeAll(page, ["click.ogg"], "/odd/");
  const click = decoded.find((d) => d.file === "click.ogg");
  check(odd.clip >= 0 && odd.seconds === click.seconds, "a clip cut short still tells its length from its Ogg pages");
  await page.waitForFunction(() => [...Module.tessoroAudio.clips.values()].filter((c) => c.name === "click.ogg" && c.buffer).length === 2,
                             null, { timeout: 10000 });
  check(copiesAsked.length === 1 && copiesAsked[0].endsWith("sounds-fallback/click.mp3") &&
        logs.some((l) => l.includes("click.ogg cannot be decoded") && l.includes("its MP3 copy is fetched")),
        "one the browser cannot decode is played from its fetched copy, and the log says so");

  // As a browser without Ogg Vorbis.
  const fb = await (await phone(browser)).newPage();
  const fbLogs = [];
  const fetched = new Set();
  fb.on("console", (m) => fbLogs.push(m.text()));
  fb.on("requestfinished", (r) => { if (r.url().includes("sounds-fallback/")) fetched.add(path.basename(r.url())); });
  await fb.goto(server.url);
  await fb.waitForFunction(() => window.ready === true);
  await fb.evaluate(() => Module.ccall("harness_prefer_fallback", null, [], []));
  check(await fb.evaluate(() => Module.ccall("harness_open", "number", [], [])) === 1 &&
        await fb.evaluate(() => Module.tessoroAudio.fallback === true), "asked to, the page takes the MP3 copies");
  const fbDecoded = await decodeAll(fb, clips);
  check(fbDecoded.every((d, i) => d.clip >= 0 && d.seconds === decoded[i].seconds),
        "the game is told the same lengths, read from the Ogg files");
  await fb.waitForFunction(() => [...Module.tessoroAudio.clips.values()].every((c) => c.buffer || c.name === "bgmusic.ogg"),
                           null, { timeout: 10000 });
  const fbLengths = await fb.evaluate(() => [...Module.tessoroAudio.clips.values()]
                                        .filter((c) => c.buffer).map((c) => [c.name, c.buffer.duration]));
  // MP3 frames pad a clip's end by up to a frame or two (26 ms each).
  const fbOff = fbLengths.filter(([name, d]) => Math.abs(d - decoded.find((x) => x.file === name).seconds) > 0.06);
  const effectCopies = effects.map((e) => e.file.replace(/\.ogg$/, ".mp3"));
  check(fbLengths.length === effects.length && fbOff.length === 0 && effectCopies.every((c) => fetched.has(c)),
        `every effect decodes from its fetched MP3 copy, about as long as its Ogg (off: ${JSON.stringify(fbOff)})`);
  await fb.evaluate(() => Module.tessoroAudio.ctx.suspend());
  const fbMusic = fbDecoded.find((d) => d.file === "bgmusic.ogg");
  await fb.evaluate((c) => Module.ccall("harness_music", null, ["number"], [c]), fbMusic.clip);
  await fb.touchscreen.tap(200, 400);
  await fb.waitForFunction(() => Module.tessoroAudio.ctx.state === "running", null, { timeout: 5000 });
  const fbVoices = await fb.evaluate((cs) => cs.map((c) =>
    Module.ccall("harness_play", "number", ["number", "number"], [c, 0])), fbDecoded.filter((d) => d !== fbMusic).map((d) => d.clip));
  check(fbVoices.every((v) => v >= 0), "after the first touch every copy plays");
  await fb.waitForFunction(() => !Module.tessoroAudio.music.el.paused && Module.tessoroAudio.music.el.currentTime > 0,
                           null, { timeout: 5000 });
  check(fetched.has("bgmusic.mp3") && await fb.evaluate(() => Module.tessoroAudio.music.el.src.startsWith("blob:")),
        "the music plays from its fetched copy");
  const fbRefused = fbLogs.filter((l) => l.includes("cannot be"));
  check(fbRefused.length === 0, `no copy was refused (${fbRefused})`);
});
