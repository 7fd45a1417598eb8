// The browser's data files in Chromium when the site's storage is full: the
// settings take room from the logs' older lines (whole lines go, the newest
// stay), a log takes room only from its own older lines, and a write that
// still cannot fit is refused with the file and the reason named, the old
// value kept.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { check, emBuild, fillStorage, withPage } from "./browser.mjs";

const SETTINGS = "data/settings.json";
const LOG = "data/analytics.jsonl";
const OTHER = "data/other.bin";

function harness(keep) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-files-"));
  keep({ stop: () => fs.rmSync(out, { recursive: true, force: true }) });
  emBuild(out, ["tests/web/files_harness.cpp", "platform/web/web_files.cpp", "platform/store/files.cpp",
                "platform/store/bounded_log.cpp"],
          []);
  return out;
}

await withPage({ dist: harness }, async ({ page, server, logs }) => {
  await page.goto(server.url);
  await page.waitForFunction(() => window.ready === true);

  const call = (name, ...args) => page.evaluate(([n, a]) => Module.ccall(n, "string", a.map(() => "string"), a),
                                                [name, args]);
  const value = (f) => page.evaluate((k) => localStorage.getItem("tessoro:" + k), f);
  const fill = (key, numbered) => fillStorage(page, "tessoro:" + key, numbered ? "event" : null);

  await page.evaluate(() => localStorage.clear());
  check(await call("harness_write", SETTINGS, '{"coins": 10}') === "", "the settings are written");
  await call("harness_spare", LOG);
  const lines = await fill(LOG, true);
  check(lines > 10000, `the log fills the site's storage (${lines} lines)`);
  const earned = '{"coins": 4321, "pad": "' + "p".repeat(20000) + '"}';
  let answer = await call("harness_write", SETTINGS, earned);
  check(answer === "" && await value(SETTINGS) === earned, `a full storage still takes the settings (${answer})`);
  const log = await value(LOG);
  const kept = log.split("\n");
  check(kept.pop() === "" && kept.length > 0 && kept.length < lines &&
        kept.every((l, i) => l === `{"kind":"design","id":"event:${String(lines - kept.length + i).padStart(7, "0")}"}`),
        `the log gave its oldest lines, whole, and kept the newest ${kept.length}`);
  check(logs.some((l) => l.includes(`writing ${SETTINGS}; the older lines of ${LOG} were dropped`)),
        "and the log says which file made room for which");

  // The log's own append, with the storage full of what is not a log.
  await page.evaluate(() => localStorage.clear());
  await call("harness_write", SETTINGS, '{"coins": 10}');
  await call("harness_write", LOG, "old\n".repeat(5000));
  await fill(OTHER, false);
  answer = await call("harness_append", LOG, "newest\n");
  check(answer === "" && (await value(LOG)).endsWith("old\nnewest\n") && (await value(LOG)).length < 20000,
        `a log appended to in a full storage drops its own older lines (${answer})`);
  check(await value(SETTINGS) === '{"coins": 10}' && (await value(OTHER)).length > 0, "and nothing else");
  check(logs.some((l) => l.includes(`is full; ${LOG} dropped its older lines`)), "and says so");

  // Nothing left to give: the settings are refused, and say so.
  await page.evaluate(() => localStorage.removeItem("tessoro:data/analytics.jsonl"));
  await fill(OTHER, false);
  answer = await call("harness_write", SETTINGS, earned);
  check(answer.includes(SETTINGS) && answer.includes("storage for this site is full"),
        `a write that cannot fit is refused with the file and the reason (${answer})`);
  check(await value(SETTINGS) === '{"coins": 10}', "and the saved settings stay as they were");
});
