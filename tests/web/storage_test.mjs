// The game's page (web/dist) with the site's storage filled to the last
// character by analytics lines: the coins earned after it are still there after
// a reload, and the log is back within its budget.
import path from "node:path";
import { ROOT, check, fillStorage, withPage } from "./browser.mjs";

const dist = process.env.TESSORO_WEB_DIST || path.join(ROOT, "web", "dist");
const LOG = "tessoro:data/analytics.jsonl";

await withPage({ dist, open: "?seed=7&lang=English&ads=off" }, async ({ page, g, context, logs }) => {

  const lines = await fillStorage(page, LOG, "filler", true);
  check(lines > 10000, `analytics lines fill the site's storage (${lines})`);

  await g.cmd("set coins 1234567890");
  await g.tap("UIBeginViewStartGameAction");
  await g.until("a game starts", (s) => s.status !== "BEGIN");
  await page.reload();
  await page.evaluate(() => window.tessoro.ready);
  const s = await g.state();
  check(s.coins === 1234567890, `after a reload the coins earned in a full storage are still there (${s.coins})`);
  const log = await page.evaluate((k) => localStorage.getItem(k), LOG);
  check(log !== null && log.length <= 256 * 1024, `the analytics log is back within its budget (${log && log.length})`);
  const refused = logs.filter((l) => l.includes("cannot save"));
  check(refused.length === 0, `no save was refused (${refused})`);
  await context.close();
});
