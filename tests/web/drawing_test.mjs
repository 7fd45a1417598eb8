// The page's drawing in Chromium: WebGL draws what Canvas 2D draws; a lost
// WebGL context, or 2D canvases lost in a GPU reset, stop the drawing and,
// once the browser gives them back, the same picture comes back; a new size or pixel ratio (a turned phone, a
// zoom) draws the picture again for it, as a page opened at that size draws
// it; and a dense screen's canvas holds no more pixels than the art has.
import fs from "node:fs";
import path from "node:path";
import { DESIGN, Game, ROOT, boardLine, check, difference, launch, phone, run, serve } from "./browser.mjs";

const dist = process.env.TESSORO_WEB_DIST || path.join(ROOT, "web", "dist");
const BOARD = ["52.71", "4.513", ".1..2", "23.3.", "1.24."];

// A game on the seeded board, standing still: only the console's frames
// move it, so nothing of the game changes between two pictures.
async function seededBoard(g, url, query = "") {
  await g.open(url + "?seed=7&frames=manual" + query);
  await g.cmd("press UIBeginViewStartGameAction 0");
  await g.cmd(boardLine(BOARD));
  await g.cmd("set piece single 4");
  await g.cmd("settle");
  await g.frame();
}

// The drawing buffer, as the game drew it (the page's own screenshot
// would be taken at the size the driver believes the screen has).
const drawn = async (page) => Buffer.from(await page.evaluate(() => [...window.tessoro.screenshot()]));

const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById("canvas");
  return { w: c.width, h: c.height };
});


// TESSORO_WEB_TEST_KEEP=DIR keeps the pictures compared.
const kept = (name, png) => {
  if (process.env.TESSORO_WEB_TEST_KEEP) fs.writeFileSync(path.join(process.env.TESSORO_WEB_TEST_KEEP, name), png);
  return png;
};

// Loses the page's tinted copies, or its textures' and targets' canvases,
// as Chromium loses a 2D canvas it cannot hold: made too large and drawn
// into. Resolves to whether each says it is lost.
const loseTooLarge = (page, which) => page.evaluate((w) => {
  const live = Module.t2d.list.slice(1).filter((t) => t);
  const canvases = w === "tints" ? live.flatMap((t) => Object.values(t.tints)).filter((c) => c) : live;
  return canvases.map((t) => {
    t.c.width = 100000;
    t.c.height = 100000;
    t.g.fillRect(0, 0, 1, 1);
    return t.g.isContextLost();
  });
}, which);

const close = (d) => d.mean !== undefined && d.mean < 0.5 && d.over < 0.0005;
const figures = (d) => JSON.stringify({ mean: d.mean, over: d.over, size: d.size });

await run(async (keep) => {
  const server = keep(await serve(dist));
  const browser = keep(await launch());
  const faults = [];

  {
    const context = await phone(browser);
    const page = await context.newPage();
    page.on("pageerror", (e) => faults.push(String(e)));
    const g = new Game(page);
    await seededBoard(g, server.url, "&draw=webgl");
    const before = kept("lost-before.png", await page.locator("#canvas").screenshot());
    // WebGL, which the page draws with on ?draw=webgl, draws what Canvas 2D draws.
    const flat = await context.newPage();
    await seededBoard(new Game(flat), server.url);
    const d2 = await difference(page, before, kept("canvas-2d.png", await flat.locator("#canvas").screenshot()));
    console.log(`# WebGL against Canvas 2D: ${figures(d2)}`);
    check(d2.mean < 1 && d2.over < 0.003, "WebGL draws the board as Canvas 2D does");
    await flat.close();
    await page.evaluate(() => new Promise((done) => {
      const c = document.getElementById("canvas");
      c.addEventListener("webglcontextlost", () => done(), { once: true });
      window.loseContext = c.getContext("webgl").getExtension("WEBGL_lose_context");
      window.loseContext.loseContext();
    }));
    await page.waitForTimeout(200);
    await page.evaluate(() => new Promise((done) => {
      document.getElementById("canvas").addEventListener("webglcontextrestored", () => done(), { once: true });
      window.loseContext.restoreContext();
    }));
    await g.frame();
    await g.frame();
    const after = kept("lost-after.png", await page.locator("#canvas").screenshot());
    const d = await difference(page, before, after);
    console.log(`# after the context came back: ${figures(d)}`);
    check(close(d), "once the context is back the same picture is drawn");
    await context.close();
  }

  {
    // Canvas 2D through a real GPU reset: the browser's GPU process crashes,
    // every 2D canvas of the page (the page's own, each texture's, the still
    // layer's) loses its context and its pixels, and the page's comes back
    // blank. The same picture must come back with it.
    const context = await phone(browser);
    const page = await context.newPage();
    page.on("pageerror", (e) => faults.push(String(e)));
    const g = new Game(page);
    await seededBoard(g, server.url);
    const before = kept("2d-lost-before.png", await drawn(page));
    await page.evaluate(() => {
      const c = document.getElementById("canvas");
      window.canvasEvents = [];
      for (const e of ["contextlost", "contextrestored"]) c.addEventListener(e, () => window.canvasEvents.push(e));
    });
    const gpu = await browser.newBrowserCDPSession();
    await gpu.send("Browser.crashGpuProcess").catch(() => {});  // the reply may go down with it
    await page.waitForFunction(() => window.canvasEvents.join() === "contextlost,contextrestored", null,
                               { timeout: 10000 });
    await g.frame();
    await g.frame();
    const after = kept("2d-lost-after.png", await drawn(page));
    const d = await difference(page, before, after);
    console.log(`# Canvas 2D after a GPU reset: ${figures(d)}`);
    check(close(d), "a 2D canvas lost in a GPU reset draws the same picture once it is back");
    // The game goes on drawing from the new canvases.
    const next = async (game) => {
      await game.cmd("set piece double 2 3");
      await game.cmd("settle");
      await game.frame();
    };
    await next(g);
    const fresh = await context.newPage();
    const fg = new Game(fresh);
    await seededBoard(fg, server.url);
    await next(fg);
    const dn = await difference(page, await drawn(page), await drawn(fresh));
    console.log(`# the next frame against a page that lost nothing: ${figures(dn)}`);
    check(close(dn), "the frames after it draw as on a page that lost nothing");
    // A tinted copy lost alone (the browser loses a canvas it cannot hold):
    // made again from its texture when next drawn.
    const tints = await loseTooLarge(page, "tints");
    check(tints.length > 0 && tints.every((l) => l), `every tinted copy is lost (${tints.length})`);
    const step = async (game, piece) => {
      await game.cmd(`set piece single ${piece}`);
      await game.cmd("settle");
      await game.frame();
      await game.frame();
    };
    await step(g, 3);
    await step(fg, 3);
    const remade = await page.evaluate(() => Module.t2d.list.filter((t) => t).flatMap((t) => Object.values(t.tints))
      .filter((c) => c && !c.g.isContextLost()).length);
    const dc = await difference(page, await drawn(page), await drawn(fresh));
    console.log(`# after the tinted copies were lost: ${figures(dc)}, ${remade} made again`);
    check(close(dc) && remade > 0, "tinted copies lost alone are made again from their textures");
    // A texture's canvas lost alone while the page's stays, found when the
    // next frame draws from it.
    const sizes = await loseTooLarge(page, "textures");
    check(sizes.length > 0 && sizes.every((l) => l), `every texture's canvas is lost (${sizes.length})`);
    await step(g, 5);
    await step(fg, 5);
    const dt = await difference(page, await drawn(page), await drawn(fresh));
    console.log(`# after the textures' canvases were lost: ${figures(dt)}`);
    check(close(dt), "textures lost while the page's canvas stays are made again and drawn as before");
    await context.close();
  }

  {
    // A small screen at the page's first size, then a dense one of the design's shape.
    const context = await phone(browser, { width: 390, height: 844 }, 1);
    const page = await context.newPage();
    page.on("pageerror", (e) => faults.push(String(e)));
    const g = new Game(page);
    await seededBoard(g, server.url);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setDeviceMetricsOverride", { width: DESIGN.w, height: DESIGN.h, deviceScaleFactor: 2,
                                                           mobile: true });
    await page.waitForFunction(([w, h]) => {
      const c = document.getElementById("canvas");
      return c.width === w && c.height === h;
    }, [DESIGN.w * 2, DESIGN.h * 2], { timeout: 5000 });
    await g.frame();
    await g.frame();
    const resized = kept("resized.png", await drawn(page));

    const fresh = await browser.newContext({ viewport: { width: DESIGN.w, height: DESIGN.h }, deviceScaleFactor: 2,
                                             isMobile: true, hasTouch: true });
    const freshPage = await fresh.newPage();
    await seededBoard(new Game(freshPage), server.url);
    const reference = kept("opened-at-size.png", await drawn(freshPage));
    const d = await difference(page, resized, reference);
    console.log(`# resized against opened at that size: ${figures(d)}`);
    check(close(d), "a new size and pixel ratio draw the picture as a page opened at that size does");
    await fresh.close();
    await context.close();
  }

  {
    // Three device pixels a CSS pixel: more than the art's twice the design.
    const context = await phone(browser, { width: 390, height: 844 }, 3);
    const page = await context.newPage();
    const g = new Game(page);
    await g.open(server.url + "?seed=7");
    const s = await canvasSize(page);
    const scale = Math.min(s.w / DESIGN.w, s.h / DESIGN.h);
    check(Math.abs(scale - 2) < 0.01 && Math.abs(s.w / s.h - 390 / 844) < 0.002,
          `a 3x phone's canvas is drawn at twice the design, the page's shape kept (${s.w} x ${s.h})`);
    await g.tap("UIBeginViewStartGameAction");
    await g.until("a tap still lands where it is shown", (t) => t.status === "GAMING");
    await context.close();
  }
  check(faults.length === 0, `no script error on the page (${faults})`);
});
