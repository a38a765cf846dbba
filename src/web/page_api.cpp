// What the page's script calls: start a run (played, or fast for tests), advance it from the
// page's animation frames, hand keys and the worklet's count in, and read the picture, the line
// under it, the overlay and, for tests, the run's hashes. One run at a time.
#include <emscripten.h>
#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "assets/stored_blocks.h"
#include "host/core/overlay.h"
#include "host/core/text_picture.h"
#include "pc/vga/character_rom.h"
#include "web/canvas_picture.h"
#include "web/fast_run.h"
#include "web/page_sound.h"
#include "web/page_viewer.h"

namespace {

// How many pictures a second the page puts up, and how fast the machine's time goes against the
// real one, over the last second or so.
class RateMeter {
 public:
  void Sample(std::uint64_t pictures, pc::Nanos machine_time) {
    const double now = emscripten_get_now();
    if (since_ms_ == 0) Restart(now, pictures, machine_time);
    const double span = now - since_ms_;
    if (span < kSpanMs) return;
    pictures_per_second_ = (pictures - pictures_) * 1000.0 / span;
    speed_ = static_cast<double>(machine_time - machine_time_) / (span * 1e6);
    Restart(now, pictures, machine_time);
  }
  double pictures_per_second() const { return pictures_per_second_; }
  double speed() const { return speed_; }

 private:
  static constexpr double kSpanMs = 1000;
  void Restart(double now, std::uint64_t pictures, pc::Nanos machine_time) {
    since_ms_ = now;
    pictures_ = pictures;
    machine_time_ = machine_time;
  }
  double since_ms_ = 0;
  std::uint64_t pictures_ = 0;
  pc::Nanos machine_time_ = 0;
  double pictures_per_second_ = 0;
  double speed_ = 0;
};

struct Page {
  std::unique_ptr<web::PageSound> sound;
  std::unique_ptr<web::PageViewer> viewer;
  std::unique_ptr<web::FastRun> fast;
  web::CanvasPicture still;
  RateMeter rates;
  host::TextPicture overlay;
  bool going = false;  // whether the last slice left the run going on
  std::string text;    // the last string handed to the script
};

Page& ThePage() {
  static Page page;
  return page;
}

std::string Hex(std::uint64_t v) {
  char s[17];
  std::snprintf(s, sizeof s, "%016" PRIx64, v);
  return s;
}

const web::CanvasPicture* Picture() {
  Page& page = ThePage();
  if (page.fast) return &page.still;
  return page.viewer ? &page.viewer->picture() : nullptr;
}

}  // namespace

extern "C" {

// Plays the intro from power-on, or from a start point (a scene's name, or a frame number >= 0);
// with sound through the worklet, or paced by the wall clock.
EMSCRIPTEN_KEEPALIVE void latchwork_play(const char* start_scene, double start_frame,
                                         int with_sound) {
  Page& page = ThePage();
  page.fast.reset();
  page.viewer.reset();
  page.sound = with_sound ? std::make_unique<web::PageSound>() : nullptr;
  std::optional<host::StartPoint> start;
  if (start_scene && *start_scene) start = host::StartPoint{start_scene, 0};
  if (!start && start_frame >= 0) {
    start = host::StartPoint{{}, static_cast<std::uint64_t>(start_frame)};
  }
  page.viewer = std::make_unique<web::PageViewer>(start, page.sound.get());
  page.going = true;
}

// From each animation frame: runs the machine as far as the clock allows and brings the picture
// to width x height device pixels; latchwork_going says whether the run goes on. (A call that
// runs the program's fiber returns to the script before the fiber is done with, so its own
// result would not be the run's: what the run comes to is read with a call of its own.)
EMSCRIPTEN_KEEPALIVE void latchwork_advance(int width, int height) {
  Page& page = ThePage();
  if (!page.viewer) return;
  page.going = page.viewer->Advance(width, height);
  page.rates.Sample(page.viewer->picture().serial(), page.viewer->shown().time);
}

EMSCRIPTEN_KEEPALIVE int latchwork_going() {
  return ThePage().going ? 1 : 0;
}

// From the worklet's messages: it has played `frames` since it was last cleared.
EMSCRIPTEN_KEEPALIVE void latchwork_sound_played(double frames) {
  Page& page = ThePage();
  if (!page.sound) return;
  page.sound->Played(static_cast<std::uint64_t>(frames));
  page.sound->Pump();
}

// A key going down, by its USB usage number; what the page itself must do about it (a
// web::PageCommand), the viewer or the PC having taken the rest.
EMSCRIPTEN_KEEPALIVE int latchwork_key(int usage, int shift, int caps_lock, int alt, int ctrl) {
  Page& page = ThePage();
  if (!page.viewer) return 0;
  host::KeyPress press{static_cast<host::KeyUsage>(usage),
                       {shift != 0, caps_lock != 0, alt != 0, ctrl != 0}};
  return static_cast<int>(page.viewer->Key(press));
}

EMSCRIPTEN_KEEPALIVE double latchwork_picture_serial() {
  const web::CanvasPicture* picture = Picture();
  return picture ? static_cast<double>(picture->serial()) : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* latchwork_picture() {
  const web::CanvasPicture* picture = Picture();
  return picture ? picture->rgba() : nullptr;
}

// The line under the picture, as JSON: the shown frame's number, scene and machine time.
EMSCRIPTEN_KEEPALIVE const char* latchwork_status() {
  Page& page = ThePage();
  page.text = "{}";
  if (const web::CanvasPicture* picture = Picture(); picture && picture->serial() > 0) {
    const host::ShownFrame& f = picture->frame();
    page.text =
        "{\"frame\":" + std::to_string(f.number) + ",\"scene\":\"" + f.scene +
        "\",\"time_ns\":" + std::to_string(f.time) +
        ",\"paused\":" + (page.viewer && page.viewer->viewer().paused() ? "true" : "false") +
        ",\"muted\":" + (page.viewer && page.viewer->viewer().muted() ? "true" : "false") + "}";
  }
  return page.text.c_str();
}

// The viewer's overlay as a picture with alpha, drawn with the video BIOS's characters, as JSON:
// where its bytes are and its size.
EMSCRIPTEN_KEEPALIVE const char* latchwork_overlay(int with_keys) {
  Page& page = ThePage();
  page.text = "{}";
  if (!page.viewer) return page.text.c_str();
  const host::ShownFrame& f = page.viewer->shown();
  host::OverlayStatus status;
  status.frame = f.number;
  status.scene = f.scene;
  status.machine_time = f.time;
  status.frames_shown_per_second = page.rates.pictures_per_second();
  status.speed = page.rates.speed();
  status.paused = page.viewer->viewer().paused();
  status.muted = page.viewer->viewer().muted();
  page.overlay = host::DrawTextPicture(host::OverlayLines(status, with_keys != 0));
  page.text =
      "{\"at\":" + std::to_string(reinterpret_cast<std::uintptr_t>(page.overlay.rgba.data())) +
      ",\"width\":" + std::to_string(page.overlay.width) +
      ",\"height\":" + std::to_string(page.overlay.height) + "}";
  return page.text.c_str();
}

// The fast mode: the whole intro from power-on, keeping the hashes and frame `still` (-1: none).
EMSCRIPTEN_KEEPALIVE void latchwork_fast(double still) {
  Page& page = ThePage();
  page.viewer.reset();
  page.sound.reset();
  page.fast = std::make_unique<web::FastRun>(
      still >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(still)) : std::nullopt);
  page.going = true;
}

// Runs `slice_ms` milliseconds of machine time more; latchwork_going says whether it goes on.
EMSCRIPTEN_KEEPALIVE void latchwork_fast_advance(double slice_ms) {
  Page& page = ThePage();
  if (!page.fast) return;
  page.going = page.fast->RunFor(static_cast<pc::Nanos>(slice_ms * 1e6));
}

// Puts the fast run's still on the canvas's picture at width x height; 0 without one.
EMSCRIPTEN_KEEPALIVE int latchwork_fast_still(int width, int height) {
  Page& page = ThePage();
  if (!page.fast || !page.fast->still()) return 0;
  page.still.Show(*page.fast->still(), width, height);
  return 1;
}

// The fast run's results, as JSON: every frame's hash and the sound's.
EMSCRIPTEN_KEEPALIVE const char* latchwork_hashes() {
  Page& page = ThePage();
  page.text = "{}";
  if (!page.fast) return page.text.c_str();
  const web::RunHashes& h = page.fast->hashes();
  std::string frames;
  frames.reserve(h.frame_hashes().size() * 19);
  for (std::uint64_t f : h.frame_hashes()) {
    if (!frames.empty()) frames += ',';
    frames += '"' + Hex(f) + '"';
  }
  page.text = "{\"exit_code\":" + std::to_string(page.fast->exit_code()) + ",\"sound\":\"" +
              Hex(h.sound_hash()) + "\",\"sound_frames\":" + std::to_string(h.sound_frames()) +
              ",\"frames\":[" + frames + "]}";
  return page.text.c_str();
}

// XXH3-64 of each block the build embedded, by name, to hold against the committed files.
EMSCRIPTEN_KEEPALIVE const char* latchwork_block_hashes() {
  Page& page = ThePage();
  page.text = "{";
  for (assets::Block block : assets::kAllBlocks) {
    const assets::StoredBlock& b = assets::Stored(block);
    page.text += '"' + std::string(b.name) + "\":\"" +
                 Hex(XXH3_64bits(b.bytes.data(), b.bytes.size())) + "\",";
  }
  const auto font = pc::Cp437Font8x16();
  page.text += "\"Cp437Font8x16\":\"" + Hex(XXH3_64bits(font.data(), font.size())) + "\"}";
  return page.text.c_str();
}

}  // extern "C"
