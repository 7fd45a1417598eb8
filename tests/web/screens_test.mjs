// Every screen of the game on the page (web/dist), in English and then in
// Simplified Chinese, reached by taps where a player taps on a portrait
// phone: settings, the store and its purchase dialog, the leaderboard, a
// Normal, an Invisible and a Time game, the pause panel, the bonus gift
// and its panel, the game-over offer (declined in English, its video
// watched in Chinese), the end screen, the ads, the ad network's toast,
// the exit prompt, the events log, the language panel and, after a
// reload, the rating prompt. Each screen must show, with every text on it
// in the language chosen. Then the page's saved settings and language must hold
// what the desktop's do after the same actions through its console. The
// console only lays boards out and waits.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, boardLine, check, withPage } from "./browser.mjs";

const dist = process.env.TESSORO_WEB_DIST || path.join(ROOT, "web", "dist");
const desktop = process.env.TESSORO_BINARY;
const ALMOST_FULL = ["2323.", "32323", "23232", "32323", "23232"];
// A board on which a one dropped on the middle cell makes n merges (1 … 4):
// the ones, then the twos, threes and fours, each pair beside the tile the
// last merge made.
function chain(n) {
  const rows = [".....", ".....", ".....", ".....", "....."];
  const put = (r, c, v) => { rows[r] = rows[r].slice(0, c) + v + rows[r].slice(c + 1); };
  const pairs = [[[2, 0], [2, 1]], [[0, 2], [1, 2]], [[2, 4], [2, 3]], [[4, 2], [3, 2]]];
  pairs.slice(0, n).forEach((pair, i) => pair.forEach(([r, c]) => put(r, c, String(i + 1))));
  return rows;
}
const SETTINGS = "tessoro:data/settings.json";
const LANGUAGE = "tessoro:data/language.json";
const RATING = "tessoro:data/rating_prompt.json";
const CJK = /[\u4e00-\u9fff]/;
// The language panel names each language in its own script.
const LANGUAGE_NAMES = new Set(["English", "简体中文"]);
// Texts with letters a Chinese screen shows as they are, each for its reason.
const SAME_IN_BOTH = new Map([
  ["English", "the language panel names English in its own script"],
]);

const has = (screen) => (s) => s.screens.includes(screen);
const lacks = (screen) => (s) => !s.screens.includes(screen);
const home = (s) => s.status === "BEGIN" && s.screens.join() === "beginView" && s.ad === "none";
// Home from the pause panel; the ad that leaving a game may bring is closed.
async function leave(g) {
  await g.tap("PauseViewHomeAction");
  await g.until("home", (s) => s.status === "BEGIN");
  await g.page.waitForTimeout(800);
  if ((await g.state()).ad === "interstitial") await g.tap("AdClose");
}
const playing = (mode) => (s) => s.status === "GAMING" && s.mode === mode && s.screens.includes("gamingView");

// The drop that fills the last cell of ALMOST_FULL, as the desktop console's
// drag line (design pixels; the press starts one step before the piece, as a
// drag only begins past the engine's threshold).
function dragLine(piece, cell, lift) {
  const to = { x: cell.x, y: cell.y + lift };
  const [dx, dy] = [to.x - piece.x, to.y - piece.y];
  const rest = Math.max(1, Math.floor(Math.hypot(dx, dy) / 12));
  return `drag ${piece.x - dx / rest} ${piece.y - dy / rest} ${to.x} ${to.y} ${rest + 1}`;
}
const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });

// A console line run on the page and kept for the desktop's run.
async function cmdBoth(g, pass, line) {
  await g.cmd(line);
  pass.desk.push(line);
}

// Drops the single piece on cell (x, y) by touch; the desktop drags it the
// same way once its board stands still.
async function dropBoth(g, pass, x, y) {
  await g.page.waitForTimeout(400);  // the new piece slides in
  const a = (await g.at("cell:0,0")).design;
  const b = (await g.at("cell:1,0")).design;
  pass.desk.push("settle", dragLine(centre((await g.at("piece:1")).design), centre((await g.at(`cell:${x},${y}`)).design),
                                    1.8 * Math.hypot(b.x - a.x, b.y - a.y) / 1.075), "settle");
  await g.drop(x, y);
}

// Lays out a chain of n merges and drops a one on the middle cell;
// resolves once the merges are all made.
async function mergeBoth(g, pass, merges) {
  const before = (await g.state()).merged;
  await cmdBoth(g, pass, boardLine(chain(merges)));
  await cmdBoth(g, pass, "set piece single 1");
  await dropBoth(g, pass, 0, 0);
  await g.until(`${merges} merges`, (s) => !s.resolving && s.merged === before + merges);
}
const located = async (g, name) => (await g.page.evaluate((n) => window.tessoro.json(`locate ${n}`), name)).ok;

// One pass through the game's screens. A step taps `tap` (a handler or an
// object's name), or runs `act`, then waits until `shows` holds; with
// `texts`, every label on the screen must be in the pass's language and
// those it brought up must include some (with `both`, the English pass
// may show the languages' own names). `desk` is what the desktop's console
// does for the same step (a leading "?" marks a line the desktop may
// refuse, as where no ad or offer shows); a step's act may add to it
// through pass.desk.
function steps(language) {
  const other = language === "English" ? "LanguageViewChClickAction" : "LanguageViewEnClickAction";
  const next = language === "English" ? "Chinese(Simplified)" : "English";
  return [
    { name: "home", shows: home, texts: true },
    { name: "settings", tap: "UIBeginViewSettingsAction", shows: has("settingsView"), texts: true,
      desk: ["press UIBeginViewSettingsAction"] },
    { name: "sound switched", tap: "SettingsViewSoundAction", shows: (s, before) => s.music !== before.music,
      desk: ["press SettingsViewSoundAction"] },
    { name: "settings closed", tap: "CloseSettingsView", shows: home, desk: ["press CloseSettingsView"] },
    { name: "store", tap: "UIBeginViewShopAction", shows: has("shopView"), texts: true,
      desk: ["press UIBeginViewShopAction", "advance 1"] },
    { name: "purchase dialog", tap: "BuyCoinsSuitOne", shows: (s) => s.purchase === "confirm", texts: true,
      desk: ["press BuyCoinsSuitOne"] },
    { name: "purchase made", tap: "PurchaseBuy", shows: (s) => s.purchase === "done", texts: true,
      desk: ["press PurchaseBuy", "advance 1"] },
    { name: "coins earned", tap: "PurchaseDone", shows: (s, before, g, pass) => s.purchase === "none" && s.coins > pass.start.coins,
      desk: ["press PurchaseDone"] },
    { name: "purchase declined", act: async (g) => {
      await g.tap("BuyRemoveAd");
      await g.until("the purchase dialog", (s) => s.purchase === "confirm");
      await g.page.waitForTimeout(300);
      await g.tap("PurchaseCancel");
    }, shows: (s) => s.purchase === "none" && !s.owned.remove_ad && s.screens.includes("shopView") },
    { name: "store closed", tap: "UIShopViewCloseAction", shows: home, desk: ["press UIShopViewCloseAction"] },
    { name: "leaderboard", act: async (g) => {
      await g.until("signed in", (s) => s.signedIn);
      await g.tap("UIBeginViewLeaderboardAction");
    }, shows: async (s, before, g) => await located(g, "LeaderboardClose"),
      texts: true },
    { name: "leaderboard closed", tap: "LeaderboardClose",
      shows: async (s, before, g) => home(s) && !await located(g, "LeaderboardClose") },
    { name: "Normal game", tap: "NormalBtn", shows: playing("Normal"), texts: true,
      desk: ["press UIBeginViewStartGameAction 0", "settle"] },
    { name: "pause", tap: "UIGamingViewPauseAction", shows: has("pauseView"), texts: true },
    { name: "resumed", tap: "UIGamingViewClosePauseView", shows: (s) => lacks("pauseView")(s) && playing("Normal")(s) },
    // The gift comes up at a milestone of merges, as in play: ten before
    // its first tap, twenty after it (the taps count across games).
    { name: "bonus gift", act: async (g, pass) => {
      const s = await g.state();
      pass.milestone = 10 * (s.bonusTimes + 1);
      for (let left = pass.milestone - s.merged; left > 0; left -= Math.min(4, left)) {
        await mergeBoth(g, pass, Math.min(4, left));
      }
    }, shows: async (s, before, g, pass) => s.merged === pass.milestone && await located(g, "BonusBtnAction") },
    { name: "bonus panel", act: async (g) => {
      await g.page.waitForTimeout(600);  // the gift grows in from nothing
      await g.tap("BonusBtnAction");
    }, shows: has("bonusView"), texts: true, desk: ["press BonusBtnAction"] },
    { name: "bonus taken", tap: "BonusGetAction",
      shows: (s, before) => lacks("bonusView")(s) && s.coins > before.coins && playing("Normal")(s),
      desk: ["press BonusGetAction"] },
    { name: "ad after the bonus", act: async (g) => g.until("the ad after the bonus", (s) => s.ad === "interstitial"),
      shows: (s) => s.ad === "interstitial", texts: true, desk: ["advance 2"] },
    { name: "bonus ad closed", tap: "AdClose", shows: (s) => s.ad === "none" && playing("Normal")(s),
      desk: ["?press AdClose"] },
    { name: "game-over offer", act: async (g, pass) => {
      await cmdBoth(g, pass, "set score 1234");
      await cmdBoth(g, pass, boardLine(ALMOST_FULL));
      await cmdBoth(g, pass, "set piece single 1");
      await dropBoth(g, pass, 2, 2);
    }, shows: (s) => has("gainCoinsView")(s) && !s.leading, texts: true },
    // The offer is declined in English, and an interstitial follows the
    // game; in Chinese its video is watched, and none follows.
    ...(language === "English" ? [
      { name: "game over", tap: "UIGamingViewGainCoinsCancelAction", shows: (s) => s.status === "END" && has("endView")(s),
        texts: true, desk: ["?press UIGamingViewGainCoinsCancelAction"] },
      { name: "ad", act: async (g) => g.until("the ad after the game", (s) => s.ad === "interstitial"),
        shows: (s) => s.ad === "interstitial", texts: true, desk: ["advance 2"] },
      { name: "ad closed", tap: "AdClose", shows: (s) => s.ad === "none" && s.status === "END", desk: ["?press AdClose"] },
    ] : [
      { name: "offer's video", tap: "UIGamingGainCoinsOKAction", shows: (s) => s.ad === "rewarded", texts: true,
        desk: ["?press UIGamingGainCoinsOKAction"] },
      { name: "offer's video watched", act: async () => {},
        shows: async (s, before, g) => s.ad === "rewarded" && await located(g, "AdClose"), texts: true,
        desk: ["advance 6"] },
      { name: "game over", tap: "AdClose", shows: (s) => s.ad === "none" && s.status === "END" && has("endView")(s),
        texts: true, desk: ["?press AdClose"] },
      { name: "no ad after a watched video", act: async (g) => g.page.waitForTimeout(2500),
        shows: (s) => s.ad === "none" && s.status === "END", desk: ["advance 2"] },
    ]),
    { name: "home from the end", tap: "UIOverViewHomeAction", shows: home, desk: ["press UIOverViewHomeAction"] },
    { name: "Invisible game", tap: "InvisibleBtn", shows: playing("Invisible"), texts: true },
    { name: "Invisible paused", tap: "UIGamingViewPauseAction", shows: has("pauseView") },
    { name: "home from the pause", act: leave, shows: home },
    { name: "Time game", tap: "TimeBtn", shows: (s) => playing("Time")(s) && s.countDown > 0, texts: true },
    { name: "Time paused", tap: "UIGamingViewPauseAction", shows: has("pauseView") },
    { name: "home from the Time game", act: leave, shows: home },
    // The ad network's toast and the exit prompt on the back key.
    { name: "notification", act: async (g) => g.cmd("notification show"), shows: (s) => s.ad === "notification",
      texts: true },
    { name: "notification tapped", tap: "AdNotificationTap", shows: home },
    { name: "exit prompt", act: async (g) => g.page.keyboard.press("Escape"), shows: (s) => s.ad === "exit",
      texts: true },
    { name: "exit declined", tap: "AdOther", shows: home },
    // The analytics stand-in's log lists events by their own names, so it
    // has no texts to check.
    { name: "events log", act: async (g) => g.page.keyboard.press("F3"),
      shows: (s) => s.eventsLog.shown && s.eventsLog.rows.length > 0 },
    { name: "events log closed", act: async (g) => g.page.keyboard.press("F3"), shows: (s) => !s.eventsLog.shown && home(s) },
    { name: "language panel", tap: "UIBeginViewShowLanguageView", shows: has("languageView"), texts: true, both: true,
      desk: ["press UIBeginViewShowLanguageView"] },
    { name: `switched to ${next}`, tap: other, shows: (s) => home(s) && s.language === next, desk: [`press ${other}`] },
  ];
}

// The labels that are new or changed since `before`.
function fresh(before, now) {
  return Object.entries(now).filter(([k, v]) => before[k] !== v).map(([, v]) => v);
}

// The desktop's settings and language choice after the same steps
// through its console.
function desktopData(out, lines) {
  const data = fs.mkdtempSync(path.join(out, "desktop-"));
  const all = lines.concat(["quit"]);
  const r = spawnSync(desktop, ["--headless", "--seed", "7", "--lang", "English", "--ads", "on", "--data-dir", data,
                                "--asset-dir", path.join(ROOT, "assets")],
                      { input: all.map((l) => l.replace(/^\?/, "")).join("\n") + "\n", encoding: "utf8", timeout: 60000 });
  const replies = r.stdout.split("\n").filter((l) => l.startsWith("{")).map((l) => JSON.parse(l));
  const refused = replies.map((rep, i) => [all[i], rep]).filter(([l, rep]) => !rep.ok && !l.startsWith("?"));
  if (r.status !== 0 || replies.length !== all.length || refused.length) {
    throw new Error(`the desktop's console failed (status ${r.status}): ${JSON.stringify(refused)} ${r.stderr}`);
  }
  return { settings: JSON.parse(fs.readFileSync(path.join(data, "settings.json"), "utf8")),
           language: fs.readFileSync(path.join(data, "language.json"), "utf8") };
}

// The texts of one step that are not in the pass's language.
function foreign(language, step, texts) {
  if (language === "English") return texts.filter((t) => CJK.test(t) && !(step.both && LANGUAGE_NAMES.has(t)));
  return texts.filter((t) => !CJK.test(t) && !SAME_IN_BOTH.has(t));
}

function finished() {
  if (!fs.existsSync(path.join(dist, "sw.js"))) throw new Error(`${dist} has no finished build: run \`make web\``);
  if (!desktop) throw new Error("TESSORO_BINARY must name the desktop game");
  return dist;
}

await withPage({ dist: finished, open: "?seed=7&lang=English&ads=on" }, async ({ page, g, faults, keep }) => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-screens-"));
  keep({ stop: () => fs.rmSync(out, { recursive: true, force: true }) });

  const seen = {};  // language → step → its new texts
  const deskLines = [];
  for (const language of ["English", "Chinese(Simplified)"]) {
    const start = await g.state();
    check(start.language === language, `the pass starts in ${language}`);
    const pass = { start, desk: [] };
    let before = { ...start, labels: {} };
    seen[language] = {};
    for (const step of steps(language)) {
      pass.desk = [];
      if (step.tap) {
        await page.waitForTimeout(300);  // a panel that slides in takes taps once it stands
        await g.tap(step.tap);
      } else if (step.act) {
        await step.act(g, pass);
      }
      let s = null;
      for (const end = Date.now() + 10000; ;) {
        s = await g.state();
        if (await step.shows(s, before, g, pass)) break;
        if (Date.now() > end) throw new Error(`${language}, ${step.name}: not shown (${JSON.stringify(s).slice(0, 600)})`);
        await page.waitForTimeout(50);
      }
      if (step.texts) {
        await page.waitForTimeout(300);  // texts that count in, or fill in late
        s = await g.state();
        const words = (t) => /\p{L}/u.test(t);
        const texts = fresh(before.labels, s.labels).filter(words);
        // Every text on the screen, not only the new ones: a label left
        // from before the switch keeps its old text and so is never new.
        const wrong = foreign(language, step, Object.values(s.labels).filter(words));
        const own = texts.some((t) => CJK.test(t) === (language !== "English"));
        check(own && wrong.length === 0,
              `${language}: ${step.name} shows, every text in ${language} (not: ${JSON.stringify(wrong)}; ` +
              `new: ${JSON.stringify(texts).slice(0, 200)})`);
        seen[language][step.name] = texts.join("|");
      } else {
        check(true, `${language}: ${step.name}`);
      }
      deskLines.push(...pass.desk, ...(step.desk || []));
      before = s;
    }
  }
  // Back in English, no text is left in Chinese.
  await page.waitForTimeout(300);
  const back = Object.values((await g.state()).labels).filter((t) => /\p{L}/u.test(t));
  const left = foreign("English", {}, back);
  check(back.length > 0 && left.length === 0, `back in English, the home screen has no Chinese left (${JSON.stringify(left)})`);
  const same = Object.keys(seen.English).filter((k) => seen.English[k] === seen["Chinese(Simplified)"][k]);
  check(same.length === 0, `every screen's texts differ between the languages (the same: ${same})`);

  const web = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), SETTINGS));
  const mine = desktopData(out, deskLines);
  const [a, b] = [Object.keys(web).sort(), Object.keys(mine.settings).sort()];
  check(a.join() === b.join(), `the page saves the desktop's keys (page ${a}; desktop ${b})`);
  const language = await page.evaluate((k) => localStorage.getItem(k), LANGUAGE);
  check(language === mine.language,
        `the page saves the language as the desktop does (page ${JSON.stringify(language)}; desktop ${JSON.stringify(mine.language)})`);

  // The rating prompt a launch brings once the game is a day old, in each
  // language: the page opened again as on a device set to it (a launch
  // follows the device's language). After the saved data is compared, as
  // the desktop's console cannot launch again.
  for (const language of ["English", "Chinese(Simplified)"]) {
    await page.evaluate((k) => localStorage.setItem(k, JSON.stringify({ firstRun: 0 })), RATING);
    await g.open(page.url().replace(/lang=[^&]*/, `lang=${encodeURIComponent(language)}`));
    const s = await g.until(`${language}: the rating prompt`, (x) => x.ad === "rating" && x.language === language);
    await page.waitForTimeout(300);
    const texts = Object.values((await g.state()).labels).filter((t) => /\p{L}/u.test(t));
    const wrong = foreign(language, {}, texts);
    check(s && wrong.length === 0, `${language}: the rating prompt shows, every text in ${language} (not: ${JSON.stringify(wrong)})`);
    await g.tap("AdOther");
    const later = await g.until(`${language}: home after "later"`, home);
    const kept = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), RATING));
    check(later && kept.firstRun > 0 && !kept.rated, `${language}: "later" asks again a day from now (${JSON.stringify(kept)})`);
  }
  check(faults.length === 0, `no script error on the page (${faults})`);
});
