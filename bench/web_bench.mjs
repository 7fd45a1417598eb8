// The browser build's figures, beside the desktop's (`make bench`):
//
//   node bench/web_bench.mjs [DIST] [--runs N] [--out FILE]
//
// - the bytes a first visit downloads: every file the offline worker caches
//   (so all art and sound), each in the smallest copy the server sends;
// - the time to the first frame in headless Chromium from a loopback
//   server: the page's first contentful paint (the canvas's first frame; a
//   page shows nothing before it), in a fresh phone context each run, and
//   the same for an empty page that paints one canvas, measured in the same
//   run as its floor. Wall-clock and shared with other work on the machine:
//   the median of the runs is given, with the floor to compare against;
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
const dist = path.resolve(args[0] || "web/dist");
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

async function firstPaint(browser, url) {
  const context = await phone(browser);
  const page = await context.newPage();
  await page.goto(url, { waitUntil: "commit" });
  const ms = await page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const fcp = list.getEntries().find((e) => e.name === "first-contentful-paint");
      if (fcp) resolve(fcp.startTime);
    }).observe({ type: "paint", buffered: true });
  }));
  await context.close();
  return ms;
}

// The desktop bench's chain board (bench/window_bench.py), in the console's cell order.
const CHAIN_BOARD = [1, 3, 7, 2, 1, 3, 1, 7, 1, 2, 4, 4, 0, 5, 5, 3, 2, 6, 1, 3, 2, 3, 6, 3, 1];
const CHAIN_MERGES = 4;

async function cpuSeconds(session) {
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

async function chainCpu(browser, url, drops) {
  const context = await phone(browser);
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

async function main() {
  if (!fs.existsSync(path.join(dist, "sw.js"))) {
    console.error(`web_bench: ${dist}/sw.js is missing: run \`make web\` first`);
    process.exit(1);
  }
  const bytes = downloadBytes(dist);
  const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-floor-"));
  fs.writeFileSync(path.join(floorDir, "index.html"),
                   '<!doctype html><html><head><meta charset="utf-8"></head><body><canvas id="c"></canvas>' +
                   '<script>const g = document.getElementById("c").getContext("2d"); g.fillStyle = "#120b3a";' +
                   "g.fillRect(0, 0, 300, 150);</script></body></html>\n");
  const game = await serve(dist);
  const floor = await serve(floorDir);
  const browser = await launch();
  const times = { game: [], floor: [] };
  let chain;
  try {
    for (let i = 0; i < runs; ++i) {
      times.game.push(await firstPaint(browser, game.url));
      times.floor.push(await firstPaint(browser, floor.url));
    }
    chain = await chainCpu(browser, game.url + "?seed=7", runs);
  } finally {
    await browser.close();
    game.stop();
    floor.stop();
    fs.rmSync(floorDir, { recursive: true, force: true });
  }
  const rows = [
    ["Bytes a first visit downloads (compressed, every file)", `${(bytes.packed / MB).toFixed(2)} MB`,
     `${(bytes.plain / MB).toFixed(2)} MB uncompressed, ${bytes.files} files`, "≤ 2 MB",
     bytes.packed <= 2 * MB ? "met" : "missed"],
    [`First frame, headless Chromium, loopback (median of ${runs})`, `${median(times.game).toFixed(0)} ms`,
     `empty page: ${median(times.floor).toFixed(0)} ms`, "≤ 1000 ms",
     median(times.game) <= 1000 ? "met" : "missed"],
    [`CPU per frame, busiest chain (${chain.drops} drops, all of Chromium's processes)`,
     `${(chain.cpu / Math.max(1, chain.frames) * 1000).toFixed(2)} ms`,
     `${chain.frames} frames in ${chain.wall.toFixed(1)} s, ${(chain.cpu / chain.wall * 100).toFixed(0)} % of a core; ` +
     `merges per drop ${chain.merges.join(",")}; ${chain.probes} state probes`, "", ""],
  ];
  const table = ["| Browser build | Figure | Beside it | Goal | |", "| --- | --- | --- | --- | --- |"]
    .concat(rows.map((r) => `| ${r.join(" | ")} |`)).join("\n");
  console.log(table);
  console.log(`first frames (ms): game ${times.game.map((t) => t.toFixed(0))}; ` +
              `empty page ${times.floor.map((t) => t.toFixed(0))}`);
  if (out) fs.writeFileSync(out, table + "\n");
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
