/*
 * Draws textured and coloured quads with WebGL 1, gathering neighbours that share texture, swizzle
 * and blending into one draw call. The drawing methods compute four corners and pass them to
 * Queue; Flush uploads and draws them. Whatever changes the target, the clip, the placement or a
 * texture in use must flush first, since queued corners are drawn with the state at the time of
 * the flush. Place maps positions to the current target or the letterboxed output. A lost context
 * raises a shared count, which tells textures that their names are dead; Restored builds the
 * shared objects again before the callback remakes the rest.
 */
#include "platform/web/webgl_render_backend.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>


namespace tessoro::platform {

// This layout is what the buffer holds, and MakeObjects describes it to GL by offsets: two floats
// of position, two of uv, then the colour as four bytes.
struct WebGlRenderBackend::GlVertex {
  float x, y, u, v;
  Rgba8 color;
};

namespace {

// Quads in one draw call at most: their corners stay within 16-bit indices.
constexpr std::size_t kBatchQuads = 4096;

// A texture or a render target of this backend; a target also has a framebuffer. It owns its GL
// names and remembers the context count of its creation.
class GlTexture final : public Texture {
 public:
  GlTexture(std::shared_ptr<WebGlRenderBackend::Shared> shared, unsigned id, int w, int h, std::uint64_t serial,
            bool blend, bool argb)
      : Texture(w, h, serial), shared(std::move(shared)), context(this->shared->context), id(id), blend(blend),
        argb(argb) {}
  ~GlTexture() override;
  // Shared, so the count and the backend pointer can still be read when the texture outlives the
  // backend.
  std::shared_ptr<WebGlRenderBackend::Shared> shared;
  // The context it was made in: after a loss its names mean nothing.
  unsigned context;
  unsigned id;
  unsigned framebuffer = 0;
  bool blend;
  // Uploaded as the backends' ARGB words: the bytes come out as BGRA, and
  // the shader turns them round. A target holds what WebGL drew, in RGBA.
  bool argb;
};

// After a loss the same number may name something new in the restored context, so nothing is
// deleted then. Otherwise quads queued with this texture are drawn before its name goes.
GlTexture::~GlTexture() {
  if (context != shared->context) return;
  if (shared->backend) shared->backend->FlushIfUsing(id);
  if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &id);
}

// The cast is unchecked: a texture passed to this backend must be one that it made.
GlTexture& Gl(Texture& t) { return static_cast<GlTexture&>(t); }

constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 uv;
attribute vec4 color;
uniform vec4 place;  // clip space = position * place.xy + place.zw
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_Position = vec4(position * place.xy + place.zw, 0.0, 1.0);
  vUv = uv;
  vColor = color;
}
)";

// swizzle is 0 or 1, so mix picks one order whole. An opaque red word 0xffff0000 lies in memory as
// 00 00 ff ff and is sampled as (0, 0, 1, 1); bgra turns that into (1, 0, 0, 1).
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D texture;
uniform float swizzle;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  vec4 t = texture2D(texture, vUv);
  gl_FragColor = mix(t, t.bgra, swizzle) * vColor;
}
)";

// Returns 0 with the reason in *error, having deleted the failed shader; 0 is never the name of a
// shader.
unsigned Compile(unsigned kind, const char* source, std::string* error) {
  const unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    *error = std::string("a shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The words as bytes WebGL takes, rows packed (WebGL 1 has no row length).
const void* PackedRows(const Pixels& p, std::vector<std::uint32_t>& scratch) {
  // The pitch is in bytes. Rows without padding are used in place; a width of 10 with a pitch of
  // 48 is copied row by row, 10 words each. The result may point into scratch, so scratch has to
  // live until the upload is done.
  if (p.pitch == p.width * 4) return p.data;
  scratch.resize(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) std::copy_n(p.Row(y), p.width, scratch.data() + static_cast<std::size_t>(y) * p.width);
  return scratch.data();
}

}  // namespace

WebGlRenderBackend::WebGlRenderBackend(const std::string& canvas, Vec2 designSize)
    : canvas_(canvas), design_(designSize), shared_(std::make_shared<Shared>()) {
  // Textures reach the backend through this pointer, to flush before they delete a name; the
  // destructor clears it.
  shared_->backend = this;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  // The canvas is opaque to the page, so alpha left in the output does not let the page show
  // through.
  attrs.alpha = false;
  attrs.depth = false;
  attrs.stencil = false;
  attrs.antialias = false;
  attrs.premultipliedAlpha = false;
  // Kept, so that a frame draws only the regions that changed.
  attrs.preserveDrawingBuffer = true;
  attrs.majorVersion = 1;
  context_ = emscripten_webgl_create_context(canvas_.c_str(), &attrs);
  if (context_ <= 0) {
    error_ = "this browser gives the page no WebGL";
    return;
  }
  emscripten_webgl_make_context_current(context_);
  if (!MakeObjects()) return;
  batch_.reserve(kBatchQuads * 4);
  emscripten_set_webglcontextlost_callback(canvas_.c_str(), this, false,
                                           reinterpret_cast<em_webgl_context_callback>(OnLost));
  emscripten_set_webglcontextrestored_callback(canvas_.c_str(), this, false,
                                               reinterpret_cast<em_webgl_context_callback>(Restored));
  FitToPage();
}

WebGlRenderBackend::~WebGlRenderBackend() {
  shared_->backend = nullptr;
  if (context_ <= 0) return;
  emscripten_set_webglcontextlost_callback(canvas_.c_str(), nullptr, false, nullptr);
  emscripten_set_webglcontextrestored_callback(canvas_.c_str(), nullptr, false, nullptr);
  emscripten_webgl_destroy_context(context_);
}

// Runs at the start and again after a restored context, so it must set up everything Flush and
// Place take for granted: the program in use, both buffers bound, the attributes enabled. On
// failure program_ stays 0 and error_ holds the reason.
bool WebGlRenderBackend::MakeObjects() {
  program_ = 0;
  const unsigned vs = Compile(GL_VERTEX_SHADER, kVertexShader, &error_);
  // The second shader is tried only after the first compiled, so error_ keeps the first reason.
  const unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, &error_) : 0;
  if (!vs || !fs) return false;
  const unsigned program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Locations take effect at linking, so they are bound before it; the attribute calls below rely
  // on 0, 1 and 2.
  glBindAttribLocation(program, 0, "position");
  glBindAttribLocation(program, 1, "uv");
  glBindAttribLocation(program, 2, "color");
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    error_ = "the shaders do not link";
    glDeleteProgram(program);
    return false;
  }
  program_ = program;
  glUseProgram(program_);
  uPlace_ = glGetUniformLocation(program_, "place");
  uTexture_ = glGetUniformLocation(program_, "texture");
  uSwizzle_ = glGetUniformLocation(program_, "swizzle");
  glUniform1i(uTexture_, 0);
  glGenBuffers(1, &buffer_);
  // Stays bound from here on: Flush uploads to whichever array buffer is bound and does not bind
  // one itself.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(offsetof(GlVertex, u)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GlVertex),
                        reinterpret_cast<void*>(offsetof(GlVertex, color)));
  // Two triangles a quad, its corners in order round it.
  std::vector<std::uint16_t> index;
  index.reserve(kBatchQuads * 6);
  for (std::size_t q = 0; q < kBatchQuads; ++q) {
    // The last quad starts at 4095 * 4 = 16380 and its last corner is 16383, well within 16 bits.
    const auto at = static_cast<std::uint16_t>(q * 4);
    // Quad 1 gets 4, 5, 6, 4, 6, 7: both triangles share the diagonal from its first corner to its
    // third.
    for (int k : {0, 1, 2, 0, 2, 3}) index.push_back(static_cast<std::uint16_t>(at + k));
  }
  glGenBuffers(1, &indices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index.size() * sizeof index[0]), index.data(),
               GL_STATIC_DRAW);
  // A plain colour samples one white texel.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint32_t white = 0xffffffff;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // -1 matches neither on nor off, so the first flush in a new context sets both states whatever
  // the old context had.
  blendOn_ = -1;
  swizzleNow_ = -1;
  return true;
}

EM_BOOL WebGlRenderBackend::OnLost(int, const void*, void* self) {
  auto& b = *static_cast<WebGlRenderBackend*>(self);
  b.lost_ = true;
  // The queued quads name textures that died with the context, so they cannot be drawn later.
  b.batch_.clear();
  // Every name of the old context is dead: none is deleted from here on.
  ++b.shared_->context;
  // Asks the browser to give the context back.
  return EM_TRUE;
}

EM_BOOL WebGlRenderBackend::Restored(int, const void*, void* self) {
  auto& b = *static_cast<WebGlRenderBackend*>(self);
  emscripten_webgl_make_context_current(b.context_);
  // The old target's framebuffer is gone with its context, so drawing starts again on the output,
  // without a clip.
  b.target_ = nullptr;
  b.clipped_ = false;
  if (!b.MakeObjects()) return EM_TRUE;
  // Cleared only once the objects exist; if they cannot be made, the backend goes on as lost and
  // the callback is not run.
  b.lost_ = false;
  // Before anything draws again, a console's command included.
  if (b.onRestored_) b.onRestored_();
  return EM_TRUE;
}

// True only when the size changed. Setting the size of a canvas clears it, so the caller must then
// draw the whole picture. Queued quads are flushed first because they were placed for the old
// size; the new placement is set by the next call that reaches Place.
bool WebGlRenderBackend::FitToPage() {
  int w = 1, h = 1;
  BackingSize(canvas_, design_, &w, &h);
  if (w == width_ && h == height_) return false;
  Flush();
  width_ = w;
  height_ = h;
  emscripten_set_canvas_element_size(canvas_.c_str(), w, h);
  return true;
}

std::unique_ptr<Texture> WebGlRenderBackend::CreateTexture(const Pixels& pixels, BlendMode blend, bool linear,
                                                           std::string* error) {
  if (!ok() || pixels.empty() || !pixels.data) {
    if (error) *error = ok() ? "no pixels to make a texture of" : lost_ ? "the WebGL context is lost" : error_;
    return nullptr;
  }
  unsigned id = 0;
  glGenTextures(1, &id);
  // This binding does not disturb the queued quads, as Flush binds the batch's own texture again.
  glBindTexture(GL_TEXTURE_2D, id);
  std::vector<std::uint32_t> scratch;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.width, pixels.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               PackedRows(pixels, scratch));
  // Linear whether asked or not: it is this backend's default, as it is the
  // desktop's.
  (void)linear;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // WebGL 1 samples a texture whose sides are not powers of two only with clamped edges and no
  // mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return std::make_unique<GlTexture>(shared_, id, pixels.width, pixels.height, nextSerial_++,
                                     blend == BlendMode::kBlend, true);
}

// The size must be the same, as the storage is filled again in place. A texture from before a
// context loss is refused and has to be created anew.
bool WebGlRenderBackend::UpdateTexture(Texture& t, const Pixels& pixels) {
  if (pixels.width != t.width() || pixels.height != t.height() || !pixels.data) return false;
  if (!ok() || Gl(t).context != shared_->context) return false;
  // Quads queued from the old pixels are drawn with them.
  FlushIfUsing(Gl(t).id);
  glBindTexture(GL_TEXTURE_2D, Gl(t).id);
  std::vector<std::uint32_t> scratch;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE,
                  PackedRows(pixels, scratch));
  return true;
}

std::unique_ptr<Texture> WebGlRenderBackend::CreateTarget(int w, int h) {
  if (!ok() || w <= 0 || h <= 0) return nullptr;
  Flush();
  unsigned id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Targets are copied one texel to one pixel, so nearest keeps them sharp.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Wrapped before the framebuffer is checked, so an incomplete target frees its names by itself
  // on the way out.
  auto t = std::make_unique<GlTexture>(shared_, id, w, h, nextSerial_++, false, false);
  glGenFramebuffers(1, &t->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The creation bound its own framebuffer; drawing in progress must find the current target bound
  // again.
  glBindFramebuffer(GL_FRAMEBUFFER, target_ ? Gl(*target_).framebuffer : 0);
  return complete ? std::move(t) : nullptr;
}

// Null means the output. The pointer is kept without ownership, so the target must live until
// another is set. The flush comes first because the queued quads belong to the old target.
void WebGlRenderBackend::SetTarget(Texture* target) {
  Flush();
  target_ = target;
  if (!ok()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, target ? Gl(*target).framebuffer : 0);
  Place();
}

// The clip is copied, and null lifts it. It stays in force across SetTarget and is read in the
// units of whichever target is current.
void WebGlRenderBackend::SetClip(const PixelRect* clip) {
  Flush();
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
  Place();
}

float WebGlRenderBackend::OutputScale() const { return std::min(width_ / design_.x, height_ / design_.y); }

// Sets the uniform, viewport and scissor from the target, the clip and the sizes, so it must run
// again after any of them changes or is overridden.
void WebGlRenderBackend::Place() {
  if (!ok()) return;
  // On a target, positions are its pixels; on the output, design pixels in
  // the letterboxed design area. Both y down; GL's y runs up.
  int vx = 0, vy = 0, vw, vh;
  if (target_) {
    vw = target_->width();
    vh = target_->height();
    // A target is sampled later with its first row at the top: drawn upside
    // down here, so that row 0 of its texture is what was drawn at y = 0.
    glUniform4f(uPlace_, 2.f / vw, 2.f / vh, -1, -1);
  } else {
    // For a 400 × 400 design on an 800 × 600 canvas the scale is 1.5, the picture 600 wide and vx
    // 100. place.x is 0.00375 and place.z is -0.75, so x = 0 lands on pixel 100 and x = 400 on
    // pixel 700.
    const float scale = OutputScale();
    vw = static_cast<int>(std::lround(design_.x * scale));
    vh = static_cast<int>(std::lround(design_.y * scale));
    vx = (width_ - vw) / 2;
    vy = (height_ - vh) / 2;
    glUniform4f(uPlace_, 2.f * scale / width_, -2.f * scale / height_, 2.f * vx / width_ - 1, 1 - 2.f * vy / height_);
  }
  // The viewport covers the whole canvas; the letterbox offset is already in the uniform and must
  // not be added twice.
  glViewport(0, 0, target_ ? vw : width_, target_ ? vh : height_);
  // The clip, in the same units as the positions, as GL's scissor (y up).
  glEnable(GL_SCISSOR_TEST);
  if (target_) {
    const PixelRect c = clipped_ ? clip_ : PixelRect{0, 0, vw, vh};
    // No turn of y here: a target is drawn with y = 0 in GL's first row, so clip and scissor
    // agree.
    glScissor(c.x, c.y, std::max(0, c.w), std::max(0, c.h));
  } else if (clipped_) {
    const float scale = OutputScale();
    // Edges round outward, so a pixel the clip only touches is still drawn. At scale 1.5 a clip
    // from 1 to 2 covers 1.5 to 3, which becomes pixels 1 to 3.
    const int x0 = vx + static_cast<int>(std::floor(clip_.x * scale));
    const int y0 = vy + static_cast<int>(std::floor(clip_.y * scale));
    const int x1 = vx + static_cast<int>(std::ceil((clip_.x + clip_.w) * scale));
    const int y1 = vy + static_cast<int>(std::ceil((clip_.y + clip_.h) * scale));
    // GL counts from the bottom: with a height of 600, rows 15 to 45 from the top give a scissor
    // at 555, 30 high.
    glScissor(x0, height_ - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
  } else {
    // Nothing drawn in design pixels spills into the letterbox.
    glScissor(vx, height_ - vy - vh, vw, vh);
  }
}

// Clears the whole current target, letterbox included, whatever the clip; Place then turns the
// scissor back on.
void WebGlRenderBackend::Clear(Rgba8 c) {
  if (!ok()) return;
  Flush();
  glDisable(GL_SCISSOR_TEST);
  glClearColor(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
  glClear(GL_COLOR_BUFFER_BIT);
  Place();
}

// Takes four corners in order round the quad, as the index buffer expects. A change of texture,
// swizzle or blending, or a full batch, draws what waits first, so the order of drawing is kept.
void WebGlRenderBackend::Queue(unsigned texture, bool swizzle, bool blend, const GlVertex* v) {
  if (!ok()) return;
  if (!batch_.empty() && (texture != batchTexture_ || swizzle != batchSwizzle_ || blend != batchBlend_ ||
                          batch_.size() >= kBatchQuads * 4))
    Flush();
  batchTexture_ = texture;
  batchSwizzle_ = swizzle;
  batchBlend_ = blend;
  batch_.insert(batch_.end(), v, v + 4);
}

void WebGlRenderBackend::Flush() {
  if (batch_.empty()) return;
  if (!ok()) {
    batch_.clear();
    return;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  const float swizzle = batchSwizzle_ ? 1.f : 0.f;
  // The last value sent is remembered, so batches of the same kind do not set the uniform again.
  if (swizzle != swizzleNow_) glUniform1f(uSwizzle_, swizzleNow_ = swizzle);
  if (blendOn_ != static_cast<int>(batchBlend_)) {
    blendOn_ = batchBlend_;
    if (batchBlend_) {
      glEnable(GL_BLEND);
      // Colour is weighted by its alpha, but alpha itself is added in full: half-transparent over
      // an empty target gives 0.5, where weighting it too would give 0.25.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(GlVertex)), batch_.data(),
               GL_STREAM_DRAW);
  // Four corners make six indices: 12 corners are 3 quads and 18 indices, read from the start of
  // the fixed index buffer.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  ++calls_;
  batch_.clear();
}

// To be called before a texture's pixels change or its name is deleted; a batch with another
// texture can go on waiting.
void WebGlRenderBackend::FlushIfUsing(unsigned texture) {
  if (!batch_.empty() && batchTexture_ == texture) Flush();
}

// The rest of the batch is drawn before the count is taken, so its call belongs to this frame.
void WebGlRenderBackend::FrameDrawn() {
  Flush();
  lastCalls_ = calls_;
  calls_ = 0;
}

void WebGlRenderBackend::FillRect(const Rect& a, Rgba8 c) {
  const GlVertex v[4] = {{a.x, a.y, 0, 0, c},
                         {a.x + a.w, a.y, 1, 0, c},
                         {a.x + a.w, a.y + a.h, 1, 1, c},
                         {a.x, a.y + a.h, 0, 1, c}};
  // An opaque fill goes without blending. Opaque and see-through fills therefore land in separate
  // batches.
  Queue(white_, false, c.a != 255, v);
}

void WebGlRenderBackend::DrawQuad(Texture* texture, const Vertex* q, const QuadPlacement& p) {
  // On the output Place already applies the scale; on a target, positions are pixels, so the scale
  // is applied to the corners here.
  const float k = p.onTarget && p.scale > 0 ? p.scale : 1.f;
  GlVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {q[i].position.x * k, q[i].position.y * k, q[i].uv.x, q[i].uv.y, q[i].color};
  // A quad always blends: an opaque image may be drawn see-through or turned.
  Queue(texture ? Gl(*texture).id : white_, texture && Gl(*texture).argb, true, v);
}

void WebGlRenderBackend::Copy(Texture& texture, const PixelRect& src, const Rect& to) {
  GlTexture& t = Gl(texture);
  // Texels become fractions of the texture: in one 200 wide, a source from 50 to 150 runs from
  // 0.25 to 0.75.
  const float u0 = static_cast<float>(src.x) / t.width(), u1 = static_cast<float>(src.x + src.w) / t.width();
  const float v0 = static_cast<float>(src.y) / t.height(), v1 = static_cast<float>(src.y + src.h) / t.height();
  Rect at = to;
  if (!t.argb && !target_) {
    // A target (the still layer) holds output pixels: it lands on whole
    // pixels of the output, one texel to one pixel, or the copy would
    // sample between texels.
    const float scale = OutputScale();
    // The small addition keeps a product like 14.9999, meant as 15, from falling to 14. The size
    // comes from the source, not from `to`: 300 texels at scale 1.5 are 200 design pixels, which
    // is 300 output pixels again.
    at = {std::floor(to.x * scale + 1e-3f) / scale, std::floor(to.y * scale + 1e-3f) / scale,
          static_cast<float>(src.w) / scale, static_cast<float>(src.h) / scale};
  }
  const Rgba8 white{};
  const GlVertex v[4] = {{at.x, at.y, u0, v0, white},
                         {at.x + at.w, at.y, u1, v0, white},
                         {at.x + at.w, at.y + at.h, u1, v1, white},
                         {at.x, at.y + at.h, u0, v1, white}};
  Queue(t.id, t.argb, t.blend, v);
}

void WebGlRenderBackend::CopyToOutput(Texture& texture, const Rect& to) {
  if (!ok()) return;
  // Earlier quads are drawn with their own placement before it is overridden below.
  Flush();
  // Output pixels, the whole canvas, unclipped.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  glUniform4f(uPlace_, 2.f / width_, -2.f / height_, -1, 1);
  GlTexture& t = Gl(texture);
  const Rgba8 white{};
  const GlVertex v[4] = {{to.x, to.y, 0, 0, white},
                         {to.x + to.w, to.y, 1, 0, white},
                         {to.x + to.w, to.y + to.h, 1, 1, white},
                         {to.x, to.y + to.h, 0, 1, white}};
  Queue(t.id, t.argb, t.blend, v);
  Flush();
  // Sets the framebuffer, viewport, scissor and uniform back for the target and clip that were in
  // force.
  SetTarget(target_);
}

bool WebGlRenderBackend::SavePng(const std::filesystem::path& file, std::string* error) {
  if (!ok()) {
    if (error) *error = error_;
    return false;
  }
  Flush();
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width_) * height_ * 4);
  // The picture is read from the output even while a target is set; the target is bound again
  // right after.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, target_ ? Gl(*target_).framebuffer : 0);
  // GL's rows run bottom up.
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  // Rows are copied in reverse for the image: with a height of 3, its first row is GL's row 2.
  std::vector<unsigned char> rows(rgba.size());
  for (int y = 0; y < height_; ++y)
    std::copy_n(rgba.data() + (height_ - 1 - y) * stride, stride, rows.data() + y * stride);
  return WritePng(file, rows.data(), width_, height_, error);
}

}  // namespace tessoro::platform
