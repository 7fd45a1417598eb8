// What the browser tests share: Debian's chromium driven by playwright-core
// (installed into the build folder by tools/install-web-test.sh, never a
// browser download), a portrait phone with touch, and the build served by
// tools/serve.py on a loopback port.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

export function playwright() {
  const modules = process.env.TESSORO_WEB_TEST_MODULES;
  if (!modules) throw new Error("TESSORO_WEB_TEST_MODULES must name the folder playwright-core is installed in");
  return createRequire(path.join(modules, "package.json"))("playwright-core");
}

export function chromiumPath() {
  try {
    return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
  } catch {
    throw new Error("chromium is not on PATH: tools/install-deps.sh installs Debian's");
  }
}

export const FLAGS = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--no-first-run"];

// The driver's own defaults let every page play sound unasked; the browser's
// real rule (sound only after a gesture) is kept instead.
export async function launch(extraFlags = []) {
  const { chromium } = playwright();
  return chromium.launch({ executablePath: chromiumPath(), args: FLAGS.concat(extraFlags),
                           ignoreDefaultArgs: ["--autoplay-policy=no-user-gesture-required"] });
}

// A portrait phone with touch: by default 390 x 844 CSS pixels at twice the density.
export async function phone(browser, viewport = { width: 390, height: 844 }, scale = 2) {
  return browser.newContext({ viewport, deviceScaleFactor: scale, isMobile: true, hasTouch: true });
}

// Serves dist on a free loopback port; resolves to { url, stop }.
export function serve(dist) {
  return new Promise((resolve, reject) => {
    const child = spawn("/usr/bin/python3", [path.join(ROOT, "tools", "serve.py"), dist, "--port", "0", "--quiet"],
                        { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.on("error", reject);
    child.on("exit", (code) => reject(new Error(`serve.py ended (status ${code}) before it listened: ${out}`)));
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/localhost:(\d+)\//);
      if (m) resolve({ url: `http://127.0.0.1:${m[1]}/`, stop: () => child.kill() });
    });
  });
}

export function check(ok, what) {
  if (!ok) throw new Error(what);
  console.log(`ok - ${what}`);
}

// Runs the test body, closing what it opened; any failure ends the process red.
export async function run(body) {
  const opened = [];
  try {
    await body((thing) => { opened.push(thing); return thing; });
  } catch (e) {
    console.error(`not ok - ${e.stack || e}`);
    process.exitCode = 1;
  } finally {
    for (const thing of opened.reverse()) {
      try { await (thing.stop ? thing.stop() : thing.close()); } catch { /* already gone */ }
    }
  }
}

// The browser tests' common start: serves options.dist (a folder, or what
// options.dist(keep) gives once it has built one), launches chromium
// (options.flags) and opens a page in a phone context (options.viewport,
// options.scale) that collects its uncaught errors (faults) and console
// lines (logs); with options.open (a query such as "?seed=7") the game
// loads on it first. The body gets { page, g, dist, server, browser,
// context, faults, logs, keep }; all of it is closed after the body, as
// with run, and a failure ends the process red.
export function withPage(options, body) {
  return run(async (keep) => {
    const dist = typeof options.dist === "function" ? await options.dist(keep) : options.dist;
    const server = keep(await serve(dist));
    const browser = keep(await launch(options.flags));
    const context = keep(await phone(browser, options.viewport, options.scale));
    const page = await context.newPage();
    const faults = [];
    const logs = [];
    page.on("pageerror", (e) => faults.push(String(e)));
    page.on("console", (m) => logs.push(m.text()));
    const g = new Game(page);
    if (options.open !== undefined) await g.open(server.url + options.open);
    await body({ page, g, dist, server, browser, context, faults, logs, keep });
  });
}

// Builds a test page in out (index.html, harness.js) from the sources named
// from the project's root, with the log and the browser build's header-only
// libraries; the page sets window.ready once the module runs.
export function emBuild(out, sources, flags = []) {
  const include = path.join(out, "include");
  fs.mkdirSync(include);
  for (const dir of ["fmt", "nlohmann"]) fs.symlinkSync(`/usr/include/${dir}`, path.join(include, dir));
  const files = sources.concat(["platform/core/log.cpp"]).map((s) => path.join(ROOT, s));
  execFileSync("em++", ["-std=c++20", "-O1", "-Wall", "-Wextra", "-Werror", "-fexceptions",
                        "-Wno-deprecated-experimental-coroutine", "-DFMT_HEADER_ONLY", `-I${ROOT}`,
                        "-isystem", include, "-isystem", path.join(ROOT, "web", "compat"), ...files, ...flags,
                        "-sEXPORTED_RUNTIME_METHODS=ccall,getValue", "-sALLOW_MEMORY_GROWTH=1",
                        "-sEXPORTED_FUNCTIONS=_main,_malloc,_free", "-o", path.join(out, "harness.js")],
               { stdio: ["ignore", "inherit", "inherit"], env: { ...process.env, NODE_PATH: "/usr/share/nodejs" } });
  fs.writeFileSync(path.join(out, "index.html"),
                   '<!doctype html><html><head><meta charset="utf-8"></head><body>' +
                   '<script>var Module = { onRuntimeInitialized: () => { window.ready = true; } };</script>' +
                   '<script src="harness.js"></script></body></html>\n');
}

// Fills the site's storage under key with lines until not one more fits
// (then, with torn, with the start of a line cut short, to the last
// character); resolves to the number of whole lines. A line is numbered
// ("prefix:0000012"), or filler when prefix is null.
export function fillStorage(page, key, prefix, torn = false) {
  return page.evaluate(([k, p, t]) => {
    const line = (i) => (p ? `{"kind":"design","id":"${p}:${String(i).padStart(7, "0")}"}` : "x".repeat(44)) + "\n";
    let text = localStorage.getItem(k) || "";
    let i = 0;
    for (let chunk = 1 << 14; chunk >= 1; chunk >>= 1) {
      for (;;) {
        let more = "";
        for (let j = 0; j < chunk; ++j) more += line(i + j);
        try { localStorage.setItem(k, text + more); } catch (e) { break; }
        text += more;
        i += chunk;
      }
    }
    for (let n = 64; t && n >= 1; n >>= 1) {
      try { localStorage.setItem(k, text + "{".repeat(n)); text += "{".repeat(n); } catch (e) { /* smaller */ }
    }
    return i;
  }, [key, prefix, torn]);
}

// Per pixel, the largest channel difference of two PNGs of one size: its
// mean, the share of pixels over 40, and a picture of it.
export async function difference(page, a, b) {
  return page.evaluate(async ([pa, pb]) => {
    const pixels = async (b64) => {
      const bitmap = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      return { w: bitmap.width, h: bitmap.height, d: g.getImageData(0, 0, bitmap.width, bitmap.height).data };
    };
    const [x, y] = [await pixels(pa), await pixels(pb)];
    if (x.w !== y.w || x.h !== y.h) return { size: `${x.w}x${x.h} against ${y.w}x${y.h}` };
    let sum = 0;
    let over = 0;
    const map = new OffscreenCanvas(x.w, x.h);
    const shown = new ImageData(x.w, x.h);
    // The two renderers filter scaled sprites each their own way, which
    // moves an edge by up to a pixel: a pixel is compared with the closest
    // of the other's within one pixel.
    const at = (p, q) => Math.max(Math.abs(x.d[p] - y.d[q]), Math.abs(x.d[p + 1] - y.d[q + 1]),
                                  Math.abs(x.d[p + 2] - y.d[q + 2]));
    for (let i = 0; i < x.d.length; i += 4) {
      const px = (i / 4) % x.w;
      const py = Math.floor(i / 4 / x.w);
      let d = 255;
      for (let dy = -1; dy <= 1; ++dy) {
        for (let dx = -1; dx <= 1; ++dx) {
          const qx = px + dx;
          const qy = py + dy;
          if (qx >= 0 && qy >= 0 && qx < x.w && qy < x.h) d = Math.min(d, at(i, (qy * x.w + qx) * 4));
        }
      }
      sum += d;
      if (d > 40) ++over;
      shown.data[i] = shown.data[i + 1] = shown.data[i + 2] = d > 40 ? 255 : d * 4;
      shown.data[i + 3] = 255;
    }
    map.getContext("2d").putImageData(shown, 0, 0);
    const bytes = new Uint8Array(await (await map.convertToBlob({ type: "image/png" })).arrayBuffer());
    let bin = "";
    for (const b of bytes) bin += String.fromCharCode(b);
    const n = x.d.length / 4;
    return { mean: sum / n, over: over / n, map: btoa(bin) };
  }, [a.toString("base64"), b.toString("base64")]);
}

// The game's screen in design pixels; the page letterboxes it in the canvas.
export const DESIGN = { w: 540, h: 960 };

// A board's rows from the top, "." for an empty cell, as the console's line.
export function boardLine(rows) {
  const v = Array(25).fill(0);
  rows.forEach((row, r) => [...row].forEach((ch, c) => { v[(c - 2) * 5 + (2 - r) + 12] = ch === "." ? 0 : Number(ch); }));
  return "set board " + v.join(" ");
}

// The game's page, driven by the browser's own touch input; the console
// (tessoro.command) lays boards out and reads the state.
export class Game {
  constructor(page) {
    this.page = page;
    const vp = page.viewportSize();
    this.s = Math.min(vp.width / DESIGN.w, vp.height / DESIGN.h);
    this.ox = (vp.width - DESIGN.w * this.s) / 2;
    this.oy = (vp.height - DESIGN.h * this.s) / 2;
  }

  async open(url) {
    await this.page.goto(url);
    await this.page.evaluate(() => window.tessoro.ready);
    this.cdp = await this.page.context().newCDPSession(this.page);
  }

  async cmd(line) {
    const r = await this.page.evaluate((l) => window.tessoro.json(l), line);
    if (!r.ok) throw new Error(`\`${line}\` was refused: ${r.error}`);
    return r;
  }

  state() { return this.cmd("state"); }

  // The centre of what the console locates, in page pixels.
  async at(name) {
    const r = await this.cmd("locate " + name);
    return { x: (r.x + r.w / 2) * this.s + this.ox, y: (r.y + r.h / 2) * this.s + this.oy, design: r };
  }

  async tap(name) {
    const p = await this.at(name);
    await this.page.touchscreen.tap(p.x, p.y);
  }

  async until(what, test, seconds = 10) {
    for (const end = Date.now() + seconds * 1000; ;) {
      const s = await this.state();
      if (test(s)) return s;
      if (Date.now() > end) throw new Error(`${what}: not within ${seconds} s (state ${JSON.stringify(s).slice(0, 400)})`);
      await this.page.waitForTimeout(50);
    }
  }

  frame() { return this.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done()))); }

  // Drags the single piece by one finger so that it lands on cell (x, y):
  // the piece rides above the finger, so the finger ends below the cell.
  async drop(x, y) {
    const a = (await this.at("cell:0,0")).design;
    const b = (await this.at("cell:1,0")).design;
    const lift = 1.8 * Math.hypot(b.x - a.x, b.y - a.y) / 1.075 * this.s;
    const from = await this.at("piece:1");
    const cell = await this.at(`cell:${x},${y}`);
    const to = { x: cell.x, y: cell.y + lift };
    const touch = (type, p) => this.cdp.send("Input.dispatchTouchEvent",
                                             { type, touchPoints: p ? [{ x: p.x, y: p.y }] : [] });
    await touch("touchStart", from);
    await this.frame();
    const steps = 12;
    for (let i = 1; i <= steps; ++i) {
      await touch("touchMove", { x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps });
      await this.frame();
    }
    await touch("touchEnd", null);
  }
}
