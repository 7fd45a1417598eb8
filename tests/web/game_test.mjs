// The game's page (web/dist, from `make web`) in Chromium on a portrait
// phone with touch: it loads to the home screen, the store opens and
// closes, a mode starts by a tap, a piece dragged by touch merges, a double
// piece turns by a tap, the coins and the high score outlive a reload, the
// page starts offline after the first visit, and a seeded board looks as
// the desktop draws it. The console (tessoro.command) only lays boards out
// and reads the state; every move is the browser's own touch input.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { DESIGN, Game, ROOT, boardLine, check, difference, phone, withPage } from "./browser.mjs";

const dist = process.env.TESSORO_WEB_DIST || path.join(ROOT, "web", "dist");
const desktop = process.env.TESSORO_BINARY;
const ONE_MERGE = [".....", ".....", ".....", ".....", "11..."];
const ALMOST_FULL = ["2323.", "32323", "23232", "32323", "23232"];
const SHOT = ["52.71", "4.513", ".1..2", "23.3.", "1.24."];
const OTHER = ["52.71", "4.513", ".1..2", "23.3.", "1.243"];

// The desktop's drawing of the same seeded board, from its console.
function desktopShot(out, rows) {
  const data = fs.mkdtempSync(path.join(out, "desktop-"));
  const file = path.join(data, "shot.png");
  const lines = ["press UIBeginViewStartGameAction 0", boardLine(rows), "set piece single 4", "settle",
                 `screenshot ${file}`, "quit"];
  const r = spawnSync(desktop, ["--headless", "--seed", "7", "--lang", "English", "--data-dir", data,
                                "--asset-dir", path.join(ROOT, "assets")],
                      { input: lines.join("\n") + "\n", encoding: "utf8", timeout: 60000 });
  const replies = r.stdout.split("\n").filter((l) => l.startsWith("{"));
  if (r.status !== 0 || replies.length !== lines.length || replies.some((l) => !JSON.parse(l).ok)) {
    throw new Error(`the desktop's console failed (status ${r.status}): ${r.stdout}${r.stderr}`);
  }
  return fs.readFileSync(file);
}

function finished() {
  if (!fs.existsSync(path.join(dist, "sw.js"))) throw new Error(`${dist} has no finished build: run \`make web\``);
  if (!desktop) throw new Error("TESSORO_BINARY must name the desktop game, for the reference picture");
  return dist;
}

await withPage({ dist: finished, open: "?seed=7" }, async ({ page, g, server, browser, context, faults, keep }) => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-game-"));
  keep({ stop: () => fs.rmSync(out, { recursive: true, force: true }) });
  let s = await g.state();
  check(s.status === "BEGIN" && s.screens.join() === "beginView", "the page loads to the home screen");

  await g.tap("UIBeginViewShopAction");
  await g.until("the store opens", (t) => t.screens.includes("shopView"));
  await g.tap("UIShopViewCloseAction");
  await g.until("the store closes", (t) => !t.screens.includes("shopView"));
  check(true, "the store opens and closes by touch");
  const sound = await page.evaluate(() => {
    const a = Module.tessoroAudio;
    return a && { state: a.ctx.state, touched: a.touched, decoded: [...a.clips.values()].filter((c) => c.buffer).length,
                  music: a.music && !a.music.el.paused };
  });
  check(sound && sound.state === "running" && sound.touched && sound.decoded >= 18 && sound.music,
        `after the first touch the game sounds through Web Audio, the home screen's music playing (${JSON.stringify(sound)})`);

  await g.tap("UIBeginViewStartGameAction");
  s = await g.until("a mode starts", (t) => t.status === "GAMING");
  check(s.mode === "Normal" && s.board.length === 25, "a tap on Normal starts a game");

  await g.cmd(boardLine(ONE_MERGE));
  await g.cmd("set piece single 1");
  await g.drop(0, -2);
  s = await g.until("the drop resolves", (t) => !t.resolving && t.merged > 0);
  check(s.merged === 1 && s.board.filter((v) => v === 2).length === 1 && s.board.filter((v) => v === 1).length === 0 &&
        s.score > 0, "a piece dragged by touch onto the board merges the three ones into a two");

  await g.cmd("set piece double 2 3");
  await g.frame();
  const [a0, b0] = [await g.at("piece:1"), await g.at("piece:2")];
  await g.tap("piece");
  await g.until("the piece turns", (t) => t.sounds.includes("ROTATE"));
  await page.waitForTimeout(500);
  const [a1, b1] = [await g.at("piece:1"), await g.at("piece:2")];
  const across = (p, q) => Math.abs(p.y - q.y) < 2 && Math.abs(p.x - q.x) > 10;
  const upright = (p, q) => Math.abs(p.x - q.x) < 2 && Math.abs(p.y - q.y) > 10;
  check(across(a0, b0) && upright(a1, b1), "a tap turns the double piece a quarter turn");

  await g.cmd("set score 1234");
  await g.cmd("set coins 4321");
  await g.cmd(boardLine(ALMOST_FULL));
  await g.cmd("set piece single 1");
  await g.drop(2, 2);
  await g.until("the game-over offer", (t) => t.screens.includes("gainCoinsView") && !t.leading);
  await page.waitForTimeout(500);
  await g.tap("UIGamingViewGainCoinsCancelAction");
  const ended = await g.until("the game ends", (t) => t.status === "END");
  check(ended.hiscore === 1234 && ended.coins >= 4321, `the game ends with the high score (coins ${ended.coins})`);

  await page.reload();
  await page.evaluate(() => window.tessoro.ready);
  s = await g.state();
  check(s.coins === ended.coins && s.hiscore === 1234, "after a reload the coins and the high score are still there");

  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
  await context.setOffline(true);
  await g.open(server.url + "?seed=7");
  s = await g.state();
  check(s.status === "BEGIN" && s.coins === ended.coins, "offline, the page starts again from its cache");
  await context.setOffline(false);
  check(faults.length === 0, `no script error on the page (${faults})`);
  await context.close();

  // The seeded board, with the canvas at the design size so that a pixel
  // is a pixel on both sides; a single piece, as a double's hint spins.
  const shotContext = await phone(browser, { width: DESIGN.w, height: DESIGN.h }, 1);
  const shotPage = await shotContext.newPage();
  const sg = new Game(shotPage);
  await sg.open(server.url + "?seed=7");
  await sg.cmd("press UIBeginViewStartGameAction 0");
  await sg.cmd(boardLine(SHOT));
  await sg.cmd("set piece single 4");
  await sg.until("the board stands still", (t) => !t.demand.moving && !t.resolving);
  await shotPage.waitForTimeout(300);
  const web = await shotPage.locator("#canvas").screenshot();
  const reference = desktopShot(out, SHOT);
  const same = await difference(shotPage, web, reference);
  const other = await difference(shotPage, web, desktopShot(out, OTHER));
  // TESSORO_WEB_TEST_KEEP=DIR keeps both pictures and where they differ.
  if (process.env.TESSORO_WEB_TEST_KEEP) {
    const keepDir = process.env.TESSORO_WEB_TEST_KEEP;
    fs.writeFileSync(path.join(keepDir, "board-web.png"), web);
    fs.writeFileSync(path.join(keepDir, "board-desktop.png"), reference);
    fs.writeFileSync(path.join(keepDir, "board-difference.png"), Buffer.from(same.map || "", "base64"));
  }
  const figures = (d) => JSON.stringify({ mean: d.mean, over: d.over, size: d.size });
  console.log(`# against the desktop: ${figures(same)}; against another board: ${figures(other)}`);
  // The fonts are rasterised by different code (the browser's from the
  // same file): the text's edges stay apart by more than a pixel's filter.
  check(same.mean < 2 && same.over < 0.006, "the seeded board looks as the desktop draws it");
  // One tile is about 1 % of the picture.
  check(other.over > 0.008 && other.over > same.over * 3, "and a board with one tile more does not pass for it");
});

