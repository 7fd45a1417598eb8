// The browser build's figures, beside the desktop's (`make bench`):
//
//   node bench/web_bench.mjs [DIST] [--runs N] [--out FILE] [--ratio R]
//                            [--variant NAME=DIST?QUERY ...]
//
// --ratio sets the phone's pixel ratio (2 by default); each --variant is a
// build and a query (`baked=web/dist?text=baked`) measured against the
// others in the same run, the runs and drops taken in turn, and the table
// then has a row a variant.
//
// - the bytes a first visit downloads: every file the offline worker caches
//   (so all art and sound), each in the smallest copy the server sends;
// - the time to the first frame in headless Chromium from a loopback
//   server: the page's first contentful paint (the canvas's first frame; a
//   page shows nothing before it), in a fresh phone context each run, and
//   the same for an empty page that paints one canvas, measured in the same
//   run as its floor. Wall-clock and shared with other work on the machine:
//   the median of the runs is given, with the floor to compare against;
//   beside it the time to the home screen ready, and the time the page's
//   font rasteriser took until each (Module.tessoroTextMs);
// - CPU per frame during the busiest chain (the desktop bench's: a FOUR
//   dropped by touch into the middle of a full board, four merges and an
//   explosion): the CPU time of all of Chromium's processes (the page's,
//   the GPU's, the browser's), from the release to the end of the chain,
//   over the frames the game presented meanwhile. A state asked for costs
//   the page some time too: the end is asked for every 100 ms.
//
// TESSORO_WEB_TEST_MODULES names playwright-core's folder, as for the tests.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Game, launch, phone, serve } from "../tests/web/browser.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const [value] = args.splice(i, 2).slice(1);
  return value;
};
const runs = Number(option("--runs", "5"));
const out = option("--out", null);
const ratio = Number(option("--ratio", "2"));
const variants = [];
for (let v; (v = option("--variant", null)) !== null;) {
  const m = v.match(/^([^=]+)=([^?]+)(?:\?(.*))?$/);
  if (!m) throw new Error(`--variant ${v}: expected NAME=DIST or NAME=DIST?QUERY`);
  variants.push({ name: m[1], dist: path.resolve(m[2]), query: m[3] || "" });
}
if (variants.length === 0) variants.push({ name: "", dist: path.resolve(args[0] || "web/dist"), query: "" });
const MB = 1024 * 1024;

export function downloadBytes(folder) {
  const worker = fs.readFileSync(path.join(folder, "sw.js"), "utf8");
  const files = JSON.parse(worker.split("const FILES = ")[1].split(";\n")[0]).filter((f) => f !== "./");
  let packed = 0;
  let plain = 0;
  for (const f of files.concat(["sw.js"])) {
    const file = path.join(folder, f);
    const size = fs.statSync(file).size;
    const copies = [".br", ".gz"].map((s) => file + s).filter((c) => fs.existsSync(c));
    packed += Math.min(size, ...copies.map((c) => fs.statSync(c).size));
    plain += size;
  }
  return { files: files.length + 1, packed, plain };
}

// The first paint; for the game also the home screen ready and the text's
// time until then.
async function firstPaint(browser, url, game) {
  const context = await phone(browser, undefined, ratio);
  const page = await context.newPage();
  await page.goto(url, { waitUntil: "commit" });
  const first = await page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const fcp = list.getEntries().find((e) => e.name === "first-contentful-paint");
      if (fcp) resolve({ at: fcp.startTime, text: (window.Module && window.Module.tessoroTextMs) || 0 });
    }).observe({ type: "paint", buffered: true });
  }));
  const home = game ? await page.evaluate(async () => {
    await window.tessoro.ready;
    return { at: performance.now(), text: Module.tessoroTextMs || 0 };
  }) : null;
  await context.close();
  return game ? { paint: first.at, paintText: first.text, home: home.at, text: home.text } : first.at;
}

// The desktop bench's chain board (bench/window_bench.py), in the console's cell order.
const CHAIN_BOARD = [1, 3, 7, 2, 1, 3, 1, 7, 1, 2, 4, 4, 0, 5, 5, 3, 2, 6, 1, 3, 2, 3, 6, 3, 1];
const CHAIN_MERGES = 4;

async function cpuSeconds(session) {
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

async function chainCpu(browser, url, drops) {
  const context = await phone(browser, undefined, ratio);
  const g = new Game(await context.newPage());
  await g.open(url);
  const session = await browser.newBrowserCDPSession();
  const out = { cpu: 0, frames: 0, wall: 0, drops: 0, probes: 0, merges: [] };
  for (let i = 0; i < drops; ++i) {
    let s = await g.state();
    if (s.status !== "GAMING" || s.merged + CHAIN_MERGES >= 10) {
      // A fresh game before the tenth merge: the bonus button's own
      // animation never joins in, so every drop is the same.
      await g.open(url);
      await g.tap("UIBeginViewStartGameAction");
      s = await g.until("a Normal game", (t) => t.status === "GAMING");
      await g.page.waitForTimeout(1000);
    }
    await g.cmd("set board " + CHAIN_BOARD.join(" "));
    await g.cmd("set piece single 4");
    await g.frame();
    const before = await g.state();
    const t0 = Date.now();
    const c0 = await cpuSeconds(session);
    await g.drop(0, 0);
    let end;
    for (;;) {
      await g.page.waitForTimeout(100);
      end = await g.state();
      out.probes += 1;
      if (end.merged > before.merged && !end.resolving && end.connectors === 0) break;
      if (Date.now() - t0 > 15000) throw new Error("the chain did not end within 15 s");
    }
    out.cpu += (await cpuSeconds(session)) - c0;
    out.wall += (Date.now() - t0) / 1000;
    out.frames += end.presents - before.presents;
    out.merges.push(end.merged - before.merged);
    out.drops += 1;
  }
  await context.close();
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The query's words after the game's own (?seed=7).
const withQuery = (url, query, more = "") => url + "?" + [more, query].filter((q) => q).join("&");

async function main() {
  for (const v of variants) {
    if (!fs.existsSync(path.join(v.dist, "sw.js"))) {
      console.error(`web_bench: ${v.dist}/sw.js is missing: run \`make web\` first`);
      process.exit(1);
    }
    v.bytes = downloadBytes(v.dist);
    v.times = [];
    v.chain = { cpu: 0, frames: 0, wall: 0, drops: 0, probes: 0, merges: [] };
  }
  const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-floor-"));
  fs.writeFileSync(path.join(floorDir, "index.html"),
                   '<!doctype html><html><head><meta charset="utf-8"></head><body><canvas id="c"></canvas>' +
                   '<script>const g = document.getElementById("c").getContext("2d"); g.fillStyle = "#120b3a";' +
                   "g.fillRect(0, 0, 300, 150);</script></body></html>\n");
  const floor = await serve(floorDir);
  const floorTimes = [];
  const browser = await launch();
  try {
    for (const v of variants) v.server = await serve(v.dist);
    for (let i = 0; i < runs; ++i) {
      for (const v of variants) v.times.push(await firstPaint(browser, withQuery(v.server.url, v.query), true));
      floorTimes.push(await firstPaint(browser, floor.url, false));
    }
    // One drop of each in turn, so a busy minute on the machine falls on all alike.
    for (let i = 0; i < runs; ++i) {
      for (const v of variants) {
        const c = await chainCpu(browser, withQuery(v.server.url, v.query, "seed=7"), 1);
        for (const k of ["cpu", "frames", "wall", "drops", "probes"]) v.chain[k] += c[k];
        v.chain.merges.push(...c.merges);
      }
    }
  } finally {
    await browser.close();
    for (const v of variants) if (v.server) v.server.stop();
    floor.stop();
    fs.rmSync(floorDir, { recursive: true, force: true });
  }
  const paint = (v) => median(v.times.map((t) => t.paint));
  const perFrame = (c) => `${(c.cpu / Math.max(1, c.frames) * 1000).toFixed(2)} ms`;
  let table;
  if (variants.length === 1) {
    const [{ bytes, chain }] = variants;
    const v = variants[0];
    const rows = [
      ["Bytes a first visit downloads (compressed, every file)", `${(bytes.packed / MB).toFixed(2)} MB`,
       `${(bytes.plain / MB).toFixed(2)} MB uncompressed, ${bytes.files} files`, "≤ 2 MB",
       bytes.packed <= 2 * MB ? "met" : "missed"],
      [`First frame, headless Chromium, loopback (median of ${runs})`, `${paint(v).toFixed(0)} ms`,
       `empty page: ${median(floorTimes).toFixed(0)} ms`, "≤ 1000 ms",
       paint(v) <= 1000 ? "met" : "missed"],
      [`CPU per frame, busiest chain (${chain.drops} drops, all of Chromium's processes)`, perFrame(chain),
       `${chain.frames} frames in ${chain.wall.toFixed(1)} s, ${(chain.cpu / chain.wall * 100).toFixed(0)} % of a core; ` +
       `merges per drop ${chain.merges.join(",")}; ${chain.probes} state probes`, "", ""],
    ];
    table = ["| Browser build | Figure | Beside it | Goal | |", "| --- | --- | --- | --- | --- |"]
      .concat(rows.map((r) => `| ${r.join(" | ")} |`)).join("\n");
  } else {
    const rows = variants.map((v) => [v.name, `${(v.bytes.packed / MB).toFixed(2)} MB`,
      `${paint(v).toFixed(0)} ms (text ${median(v.times.map((t) => t.paintText)).toFixed(1)} ms)`,
      `${median(v.times.map((t) => t.home)).toFixed(0)} ms`, `${median(v.times.map((t) => t.text)).toFixed(1)} ms`,
      perFrame(v.chain), `${v.chain.frames} frames, merges ${v.chain.merges.join(",")}`]);
    table = [`| Variant (ratio ${ratio}, median of ${runs}; empty page ${median(floorTimes).toFixed(0)} ms) | Bytes ` +
             "(compressed) | First frame | Home screen ready | Text until then | CPU a frame, chain | |",
             "| --- | --- | --- | --- | --- | --- | --- |"].concat(rows.map((r) => `| ${r.join(" | ")} |`)).join("\n");
  }
  console.log(table);
  for (const v of variants) {
    console.log(`${v.name || "game"}: first frames (ms) ${v.times.map((t) => t.paint.toFixed(0))} ` +
                `(text ${v.times.map((t) => t.paintText.toFixed(1))}); ` +
                `home ready ${v.times.map((t) => t.home.toFixed(0))}; text ${v.times.map((t) => t.text.toFixed(1))}`);
  }
  console.log(`empty page: first frames (ms) ${floorTimes.map((t) => t.toFixed(0))}`);
  if (out) fs.writeFileSync(out, table + "\n");
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
