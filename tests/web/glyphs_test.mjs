// Glyphs baked at build time (tools/bake_glyphs.cpp) drawn by the page's
// BakedFontRasteriser in Chromium, against stb_truetype at run time from the
// same font: a baked label matches the run-time one (same size, coverage
// within a pixel's shift); a character or size not baked is drawn at run
// time; a broken atlas or metrics file is named in the log and the text
// still draws. And the tool names its own bad input and keeps what it had.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, check, emBuild, launch, phone, run, serve } from "./browser.mjs";

const BAKE = process.env.TESSORO_BAKE_GLYPHS;
const FONT = path.join(ROOT, "assets", "fonts", "tessoro.ttf");
// Baked at 2 output pixels a design pixel: 40 px from a size of 20.
const SIZE = 40;

await run(async (keep) => {
  if (!BAKE) throw new Error("TESSORO_BAKE_GLYPHS must name the desktop build's bake_glyphs");
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "tessoro-glyphs-"));
  keep({ stop: () => fs.rmSync(out, { recursive: true, force: true }) });

  // A small game: one table, one label of size 20.
  const assets = path.join(out, "src");
  fs.mkdirSync(path.join(assets, "locale"), { recursive: true });
  fs.mkdirSync(path.join(assets, "scenes"));
  fs.writeFileSync(path.join(assets, "locale", "en.json"), JSON.stringify({ "A.Title": "Merge, tiles!" }));
  fs.writeFileSync(path.join(assets, "locale", "zh.json"), JSON.stringify({ "A.Title": "观看视频！" }));
  fs.writeFileSync(path.join(assets, "scenes", "s.json"), JSON.stringify({
    objects: [{ name: "Label", components: [{ type: "Text", fontSize: 20, text: "Go" }] }] }));

  // The fonts the page opens: /fonts/<case>/tessoro.ttf, each with its baked/ folder.
  const fonts = path.join(out, "fonts");
  const good = path.join(fonts, "good");
  fs.mkdirSync(good, { recursive: true });
  fs.copyFileSync(FONT, path.join(good, "tessoro.ttf"));
  const baked = execFileSync(BAKE, [FONT, assets, path.join(good, "baked")], { encoding: "utf8" });
  check(fs.existsSync(path.join(good, "baked", `tessoro-${SIZE}.png`)) &&
        fs.readdirSync(path.join(good, "baked")).length === 2, `the tool bakes the one size, 2x20 px (${baked.trim()})`);
  const again = path.join(out, "again");
  execFileSync(BAKE, [FONT, assets, again]);
  check(fs.readdirSync(again).every((f) => fs.readFileSync(path.join(again, f))
    .equals(fs.readFileSync(path.join(good, "baked", f)))), "and the same inputs give the same bytes");

  // Broken copies of the good atlas, one fault each.
  const metricsName = `tessoro-${SIZE}.json`;
  const metrics = JSON.parse(fs.readFileSync(path.join(good, "baked", metricsName), "utf8"));
  const broken = {
    notjson: (dir) => fs.writeFileSync(path.join(dir, metricsName), "{\"scale\": "),
    noatlas: (dir) => fs.rmSync(path.join(dir, `tessoro-${SIZE}.png`)),
    outside: (dir) => {
      const m = structuredClone(metrics);
      m.glyphs[10][6] = m.atlasSize[0];
      fs.writeFileSync(path.join(dir, metricsName), JSON.stringify(m));
    },
    otherfont: (dir) => fs.writeFileSync(path.join(dir, metricsName),
                                         JSON.stringify({ ...metrics, fontFingerprint: "0123456789abcdef" })),
  };
  for (const [name, spoil] of Object.entries(broken)) {
    const dir = path.join(fonts, name);
    fs.cpSync(good, dir, { recursive: true });
    spoil(path.join(dir, "baked"));
  }

  const stb = path.join(out, "stb");
  fs.mkdirSync(stb);
  fs.symlinkSync("/usr/include/stb", path.join(stb, "stb"));
  const page = path.join(out, "page");
  fs.mkdirSync(page);
  emBuild(page, ["tests/web/glyphs_harness.cpp", "platform/web/baked_font_rasteriser.cpp",
                 "platform/web/stb_font_rasteriser.cpp", "platform/web/glyph_layout.cpp", "platform/render/pixels.cpp"],
          ["-isystem", stb, "--preload-file", `${fonts}@/fonts`]);
  const server = keep(await serve(page));
  const browser = keep(await launch());
  const tab = await (await phone(browser)).newPage();
  const logs = [];
  tab.on("console", (m) => logs.push(m.text()));
  await tab.goto(server.url);
  await tab.waitForFunction(() => window.ready === true);
  const compare = (font, px, text, outline = 0, wrap = 0) => tab.evaluate(
    (a) => JSON.parse(Module.ccall("harness_compare", "string", ["string", "number", "string", "number", "number"], a)),
    [`/fonts/${font}/tessoro.ttf`, px, text, outline, wrap]);
  const same = (r) => JSON.stringify(r.size) === JSON.stringify(r.runtimeSize) &&
                      JSON.stringify(r.measured) === JSON.stringify(r.runtimeMeasured);

  // Baked: the same layout, and the coverage at most half a pixel's shift
  // off (the atlas's pen is on a whole pixel, the run time's anywhere): a
  // hard edge half a pixel over differs by 128 at most.
  for (const [text, outline, wrap] of [["Merge, tiles!", 0, 0], ["观看视频！", 0, 0], ["Merge, tiles!", 3, 0],
                                       ["Merge, tiles! Merge, tiles!", 0, 150]]) {
    const r = await compare("good", SIZE, text, outline, wrap);
    check(r.missedSizes === 0 && r.missedGlyphs === 0 && same(r) && r.inked > 100 && r.mean < 5 && r.largest <= 130,
          `"${text}" (outline ${outline}, wrap ${wrap}) from the atlas matches run time: ${JSON.stringify(r)}`);
  }
  // A character not baked, beside baked ones: drawn at run time, laid out the same.
  const mixed = await compare("good", SIZE, "Go 视 经");
  const alone = await compare("good", SIZE, "经");
  check(mixed.missedGlyphs === 1 && mixed.missedSizes === 0 && same(mixed) && mixed.largest <= 130,
        `a character not baked (经) is drawn at run time among baked ones: ${JSON.stringify(mixed)}`);
  check(alone.missedGlyphs === 1 && alone.largest === 0 && alone.inked > 50,
        `and alone it is exactly the run-time glyph: ${JSON.stringify(alone)}`);
  // A size not baked: all at run time, exactly.
  const other = await compare("good", SIZE + 1, "Merge, tiles!", 2);
  check(other.missedSizes === 1 && other.largest === 0 && same(other) && other.inked > 100,
        `a size not baked (${SIZE + 1} px) is the run-time picture: ${JSON.stringify(other)}`);

  const faults = {
    notjson: `${metricsName} is not valid JSON`,
    noatlas: `cannot open /fonts/noatlas/baked/tessoro-${SIZE}.png`,
    outside: `${metricsName}: the glyph of U+`,
    otherfont: `${metricsName} was baked from another font than /fonts/otherfont/tessoro.ttf`,
  };
  for (const [name, message] of Object.entries(faults)) {
    const r = await compare(name, SIZE, "Merge, tiles!");
    const line = logs.find((l) => l.includes(message));
    check(line && line.includes(`text at ${SIZE} px is rasterised at run time`) && r.missedSizes === 1 &&
          r.largest === 0 && r.inked > 100, `a broken atlas (${name}) is named and the text drawn at run time: ${line}`);
  }

  // The tool's own bad input: named, nothing of the old output lost.
  const tool = (args) => spawnSync(BAKE, args, { encoding: "utf8" });
  const before = fs.readdirSync(again).sort();
  fs.writeFileSync(path.join(assets, "locale", "zh.json"), "{\"A.Title\": ");
  let r = tool([FONT, assets, again]);
  check(r.status === 1 && r.stderr.includes(`${path.join(assets, "locale", "zh.json")} is not valid JSON`) &&
        JSON.stringify(fs.readdirSync(again).sort()) === JSON.stringify(before),
        `a table that is not JSON is named and the old atlas kept: ${r.stderr.trim()}`);
  r = tool([path.join(assets, "locale", "en.json"), assets, again]);
  check(r.status === 1 && r.stderr.includes("en.json is not a TrueType font"), `a font that is not one is named: ${r.stderr.trim()}`);
  r = tool([FONT, assets, again, "two"]);
  check(r.status === 1 && r.stderr.includes('not "two"'), `a bad scale is named: ${r.stderr.trim()}`);
});
