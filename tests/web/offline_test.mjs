// The finished build in Chromium on a phone: the page registers its worker,
// every file of the build is cached on the first visit, the page then loads
// with the network gone, and a new build replaces the cache whole.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, check, withPage } from "./browser.mjs";

const makeIcons = process.env.TESSORO_MAKE_ICONS;

function finish(dist) {
  execFileSync("/usr/bin/python3", [path.join(ROOT, "tools", "web_finish.py"), dist, "--make-icons", makeIcons],
               { stdio: ["ignore", "ignore", "inherit"] });
}

function workerFiles(dist) {
  const text = fs.readFileSync(path.join(dist, "sw.js"), "utf8");
  return { files: JSON.parse(text.split("const FILES = ")[1].split(";\n")[0]),
           version: text.match(/const VERSION = "([0-9a-f]+)"/)[1] };
}

async function cached(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      out[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
    }
    return out;
  });
}

function fixture(keep) {
  const dist = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-offline-"));
  keep({ stop: () => fs.rmSync(dist, { recursive: true, force: true }) });
  fs.cpSync(path.join(ROOT, "tests", "web", "fixture"), dist, { recursive: true });
  finish(dist);
  return dist;
}

await withPage({ dist: fixture }, async ({ page, dist, server, context }) => {
  const first = workerFiles(dist);
  await page.goto(server.url + "?seed=3");
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
  check(await page.textContent("#status") === "first", "the page reads its data on the first visit");

  const caches1 = await cached(page);
  const names1 = Object.keys(caches1);
  check(names1.length === 1 && names1[0] === "tessoro-" + first.version,
        `one cache, named after the build (${names1})`);
  const paths = new Set(caches1[names1[0]]);
  const missing = first.files.map((f) => new URL(f, "http://x/").pathname).filter((p) => !paths.has(p));
  check(missing.length === 0, `every file of the build is cached (${first.files.length}; missing: ${missing})`);

  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => document.getElementById("status").textContent !== "loading");
  check(await page.textContent("#status") === "first", "the page loads and reads its data offline");
  const offline = await context.newPage();
  await offline.goto(server.url + "?seed=9&lang=zh-Hans");
  await offline.waitForFunction(() => document.getElementById("status").textContent !== "loading");
  check(await offline.textContent("#status") === "first", "a fresh tab with other parameters starts offline too");
  await offline.close();

  // A new build: the next visit online installs it and drops the old cache.
  fs.writeFileSync(path.join(dist, "data.json"), '{"build": "second"}\n');
  finish(dist);
  const second = workerFiles(dist);
  check(second.version !== first.version, "a changed file gives the build a new version");
  await context.setOffline(false);
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  for (let i = 0; ; ++i) {
    const names = Object.keys(await cached(page));
    if (names.join() === "tessoro-" + second.version) break;
    if (i === 100) throw new Error(`the caches stayed ${names} (new build ${second.version})`);
    await page.waitForTimeout(100);
  }
  await page.reload();
  await page.waitForFunction(() => document.getElementById("status").textContent === "second", null,
                             { timeout: 10000 });
  check(true, "the new build replaced the old cache and is what loads");
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => document.getElementById("status").textContent !== "loading");
  check(await page.textContent("#status") === "second", "offline, the new build is what starts");
});
