// The browser crash reporter in Chromium: an earlier run's report is logged
// and marked once, and an uncaught script error, a refused promise and an
// uncaught C++ exception each leave a report in the data files; a full
// storage loses the report but says so.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { check, emBuild, phone, withPage } from "./browser.mjs";

function harness(keep) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-crash-"));
  keep({ stop: () => fs.rmSync(out, { recursive: true, force: true }) });
  emBuild(out, ["tests/web/crash_harness.cpp", "platform/web/web_crash_reporting.cpp",
                "platform/store/null_files.cpp", "platform/store/files.cpp",
                "platform/services/crash_reporting.cpp"]);
  return out;
}

// The page's faults below are meant: they are not checked.
await withPage({ dist: harness }, async ({ page, server, browser, logs }) => {
  await page.goto(server.url);
  await page.waitForFunction(() => window.ready === true);

  const has = (f) => page.evaluate((name) => Module.ccall("harness_has", "number", ["string"], [name]), f);
  check(await page.evaluate(() => Module.ccall("harness_start", "number", [], [])) === 1,
        "one report of an earlier run is found (not the notes beside it)");
  check(!(await has("crashes/crash-1.txt")) && await has("crashes/crash-1-1.seen") && await has("crashes/crash-1.seen"),
        "it is kept under a free name that marks it seen, the older one untouched");
  check(logs.some((l) => l.includes("crash report from an earlier run is waiting: crashes/crash-1.txt (kept as crash-1-1.seen)")),
        "and logged");

  const reports = () => page.evaluate(() => (window.written || []).filter(([f]) => /crash-\d+(-\d+)?\.txt$/.test(f)));
  const written = (n) => page.waitForFunction((k) => (window.written || []).length >= k, n, { timeout: 5000 });
  await page.evaluate(() => setTimeout(() => { throw new Error("the cell went missing"); }, 0));
  await written(1);
  await page.evaluate(() => { Promise.reject(new Error("the store never answered")); });
  await written(2);
  let r = await reports();
  check(r.length === 2 && r[0][1].includes("fault: uncaught error: Uncaught Error: the cell went missing") &&
        r[0][1].includes("app: com.tessoro.block\nversion: 9.9\n") && r[0][1].includes("stack:\nError: the cell"),
        "an uncaught script error is reported with the app, the version and its stack");
  check(r[1][1].includes("fault: unhandled rejection: the store never answered") && r[0][0] !== r[1][0],
        "a refused promise too, in a report of its own");

  await page.evaluate(() => { try { Module.ccall("harness_terminate", null, [], []); } catch (e) { /* stopped */ } });
  await written(3);
  r = await reports();
  check(r.length === 3 && r[2][1].includes("fault: uncaught exception: the board fell over"),
        "an uncaught C++ exception is reported before the module stops");

  const page2 = await (await phone(browser)).newPage();
  const logs2 = [];
  page2.on("console", (m) => logs2.push(m.text()));
  page2.on("pageerror", () => {});
  await page2.goto(server.url);
  await page2.waitForFunction(() => window.ready === true);
  await page2.evaluate(() => { Module.ccall("harness_start", "number", [], []); Module.ccall("harness_full", null, [], []); });
  await page2.evaluate(() => setTimeout(() => { throw new Error("no room"); }, 0));
  await page2.waitForFunction(() => window.ready && performance.now() > 0);
  await page2.waitForTimeout(200);
  check(logs2.some((l) => l.includes("crash report for \"uncaught error: Uncaught Error: no room\" cannot be kept")),
        "a report the storage refuses is named in the log");
});
