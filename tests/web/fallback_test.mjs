// The game's page (web/dist) as a browser without Ogg Vorbis plays it
// (?audio=fallback): after the first touch every clip decodes from its MP3
// copy and the music plays; the copies are kept by the page's worker from
// that first visit, so the sound works offline too; a browser that plays
// Ogg never asks for them. Where the music's Ogg turns out not to play
// after all, its copy is fetched and played instead. A wrong ?audio= stops
// the start and says why.
import fs from "node:fs";
import path from "node:path";
import { Game, ROOT, check, launch, phone, run, serve } from "./browser.mjs";

const dist = process.env.TESSORO_WEB_DIST || path.join(ROOT, "web", "dist");

// What the page's audio holds once the touch has unlocked it.
async function touched(g) {
  await g.page.touchscreen.tap(200, 700);
  await g.page.waitForFunction(() => {
    const a = Module.tessoroAudio;
    return a && a.ctx.state === "running" && [...a.clips.values()].filter((c) => c.buffer).length >= 18 &&
           a.music && !a.music.el.paused;
  }, null, { timeout: 15000 });
  return g.page.evaluate(() => ({ fallback: Module.tessoroAudio.fallback,
                                  music: Module.tessoroAudio.music.el.src.slice(0, 5) }));
}

async function copiesCached(page) {
  return page.evaluate(async () => {
    let n = 0;
    for (const name of await caches.keys()) {
      n += (await (await caches.open(name)).keys()).filter((r) => r.url.includes("/sounds-fallback/")).length;
    }
    return n;
  });
}

// The packed data with the music's Ogg spoilt: its first page (which the
// length is read from with the last) and its last page kept, every page
// between zeroed, so the browser finds no setup header and cannot play it.
function spoiltMusic() {
  const script = fs.readFileSync(path.join(dist, "tessoro.js"), "utf8");
  const m = script.match(/"filename":"\/assets\/sounds\/bgmusic\.ogg","start":(\d+),"end":(\d+)/);
  if (!m) throw new Error("tessoro.js does not place bgmusic.ogg in its data");
  const data = fs.readFileSync(path.join(dist, "tessoro.data"));
  const music = data.subarray(Number(m[1]), Number(m[2]));
  music.subarray(music.indexOf("OggS", 4), music.lastIndexOf("OggS")).fill(0);
  return data;
}

await run(async (keep) => {
  const server = keep(await serve(dist));
  const browser = keep(await launch());

  const ogg = await phone(browser);
  const oggAsked = [];
  ogg.on("request", (r) => { if (r.url().includes("sounds-fallback/")) oggAsked.push(r.url()); });
  const og = new Game(await ogg.newPage());
  await og.open(server.url + "?seed=7");
  await og.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
  const plain = await touched(og);
  check(!plain.fallback && oggAsked.length === 0 && await copiesCached(og.page) === 0,
        `a browser that plays Ogg neither fetches nor installs the MP3 copies (${oggAsked})`);
  await ogg.close();

  {
    const spoilt = await phone(browser);
    const page = await spoilt.newPage();
    const data = spoiltMusic();
    await page.route("**/tessoro.data", (route) => route.fulfill({ body: data, contentType: "application/octet-stream" }));
    const asked = [];
    page.on("request", (r) => { if (r.url().includes("sounds-fallback/")) asked.push(path.basename(r.url())); });
    const logs = [];
    page.on("console", (m) => logs.push(m.text()));
    const faults = [];
    page.on("pageerror", (e) => faults.push(String(e)));
    const g = new Game(page);
    await g.open(server.url + "?seed=7");
    await g.page.touchscreen.tap(200, 700);
    await page.waitForFunction(() => {
      const m = Module.tessoroAudio && Module.tessoroAudio.music;
      return m && m.copy && m.el.src.startsWith("blob:") && !m.el.paused && m.el.currentTime > 0;
    }, null, { timeout: 15000 }).catch(async () => {
      const m = await page.evaluate(() => {
        const music = Module.tessoroAudio && Module.tessoroAudio.music;
        return music && { copy: music.copy, paused: music.el.paused, error: music.el.error && music.el.error.code };
      });
      throw new Error(`the music did not play from its copy: ${JSON.stringify(m)}, copies asked for: ${asked}`);
    });
    const music = await page.evaluate(() => ({ fallback: Module.tessoroAudio.fallback,
                                               decoded: [...Module.tessoroAudio.clips.values()].filter((c) => c.buffer).length,
                                               loop: Module.tessoroAudio.music.el.loop }));
    check(!music.fallback && music.decoded >= 18 && asked.join() === "bgmusic.mp3" && music.loop &&
          logs.some((l) => l.includes("bgmusic.ogg cannot be played; its MP3 copy is fetched")),
          `music whose Ogg does not play is played from its fetched copy, looping; the effects keep their Ogg (${asked})`);
    check(faults.length === 0, `no script error when the music fails over (${faults})`);
    await spoilt.close();
  }

  const context = await phone(browser);
  const page = await context.newPage();
  const fetched = new Set();
  page.on("requestfinished", (r) => { if (r.url().includes("sounds-fallback/")) fetched.add(path.basename(r.url())); });
  const faults = [];
  page.on("pageerror", (e) => faults.push(String(e)));
  const g = new Game(page);
  await g.open(server.url + "?seed=7&audio=fallback");
  const first = await touched(g);
  check(first.fallback && first.music === "blob:" && fetched.size === 19,
        `after the first touch every clip sounds from its MP3 copy (${fetched.size} fetched)`);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
  for (let i = 0; await copiesCached(page) < 19; ++i) {
    if (i === 100) throw new Error(`the worker kept ${await copiesCached(page)} of the 19 copies`);
    await page.waitForTimeout(100);
  }
  check(true, "the worker keeps every copy from the first visit");

  await context.setOffline(true);
  await g.open(server.url + "?seed=7&audio=fallback");
  const offline = await touched(g);
  check(offline.fallback && offline.music === "blob:", "offline, the copies play from the cache");
  await context.setOffline(false);
  check(faults.length === 0, `no script error on the page (${faults})`);
  await context.close();

  const bad = await (await phone(browser)).newPage();
  bad.on("pageerror", () => {});  // the refused start is meant
  await bad.goto(server.url + "?audio=loud");
  await bad.waitForFunction(() => !document.getElementById("fault").hidden, null, { timeout: 15000 });
  const said = await bad.textContent("#fault");
  check(said.includes('audio must be fallback or auto, not "loud"'), `a wrong ?audio= is named on the page (${said})`);
});
