// What the page's script calls: start a run (played, or fast for tests), advance it from the
// page's animation frames, hand keys, controls and the worklet's count in, and read the picture,
// the line under it, the overlay, the beam view's page of a frame and, for tests, the run's
// hashes. One run at a time.
#include <emscripten.h>
#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "assets/stored_blocks.h"
#include "host/core/overlay.h"
#include "host/core/text_picture.h"
#include "pc/vga/character_rom.h"
#include "web/beam_page_maker.h"
#include "web/canvas_picture.h"
#include "web/fast_run.h"
#include "web/page_keys.h"
#include "web/page_sound.h"
#include "web/page_viewer.h"

namespace {

struct Page {
  std::unique_ptr<web::PageSound> sound;
  std::unique_ptr<web::PageViewer> viewer;
  std::unique_ptr<web::FastRun> fast;
  std::unique_ptr<web::BeamPageMaker> beam_page;
  web::CanvasPicture still;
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

// A JSON object, member by member.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, const std::string& raw) {
    text_ += text_.empty() ? "{" : ",";
    text_ += '"';
    text_ += key;
    text_ += "\":" + raw;
    return *this;
  }
  JsonObject& Add(std::string_view key, std::uint64_t n) { return Add(key, std::to_string(n)); }
  JsonObject& Add(std::string_view key, double x) {
    char number[32];
    std::snprintf(number, sizeof number, "%.4f", x);
    return Add(key, std::string(number));
  }
  JsonObject& Add(std::string_view key, bool b) {
    return Add(key, std::string(b ? "true" : "false"));
  }
  JsonObject& Add(std::string_view key, std::string_view s) {
    return Add(key, '"' + std::string(s) + '"');
  }
  std::string Close() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

const web::CanvasPicture* Picture() {
  Page& page = ThePage();
  if (page.fast) return &page.still;
  return page.viewer ? &page.viewer->picture() : nullptr;
}

// The page's names for the viewer's commands that its controls give.
std::optional<host::ViewerCommand> CommandNamed(std::string_view name) {
  using host::ViewerCommand;
  constexpr std::pair<std::string_view, ViewerCommand> kNames[] = {
      {"pause", ViewerCommand::kPause},       {"step", ViewerCommand::kStep},
      {"next", ViewerCommand::kNextScene},    {"previous", ViewerCommand::kPreviousScene},
      {"power-on", ViewerCommand::kPowerOn},  {"mute", ViewerCommand::kMute},
      {"beam-view", ViewerCommand::kBeamView}};
  for (const auto& [n, command] : kNames) {
    if (n == name) return command;
  }
  return std::nullopt;
}

}  // namespace

extern "C" {

// Plays the intro from power-on, or from a start point (a scene's name, or a frame number >= 0);
// with sound through the worklet, or paced by the wall clock.
EMSCRIPTEN_KEEPALIVE void latchwork_play(const char* start_scene, double start_frame,
                                         int with_sound) {
  Page& page = ThePage();
  page.fast.reset();
  page.beam_page.reset();
  page.viewer.reset();
  page.sound = with_sound ? std::make_unique<web::PageSound>() : nullptr;
  host::RunSettings settings;
  if (start_scene && *start_scene) settings.script.start_at = host::StartPoint{start_scene, 0};
  if (!settings.script.start_at && start_frame > 0) {
    settings.script.start_at = host::StartPoint{{}, static_cast<std::uint64_t>(start_frame)};
  }
  settings.hold_last_screen_for_a_key = true;
  page.viewer = std::make_unique<web::PageViewer>(std::move(settings), page.sound.get());
  page.going = true;
}

// From each animation frame: runs the machine as far as the clock allows and brings the picture
// to width x height device pixels. `heard_frames`: where the listener is in what was sent to the
// worklet since it was last cleared, by the page's clock, at the time this turn's picture is on
// screen. On the way to a jump's landing the machine runs for up to `budget_ms`.
// latchwork_going says whether the run goes on. (A call that runs the program's fiber returns to
// the script before the fiber is done with, so its own result would not be the run's: what the
// run comes to is read with a call of its own.)
EMSCRIPTEN_KEEPALIVE void latchwork_advance(int width, int height, double heard_frames,
                                            double budget_ms) {
  Page& page = ThePage();
  if (!page.viewer) return;
  if (page.sound) page.sound->HeardAt(heard_frames);
  page.going = page.viewer->Advance(width, height, budget_ms);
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

// A control: "pause", "step", "next", "previous", "power-on", "mute" or "beam-view"; 0 for a name
// it does not know.
EMSCRIPTEN_KEEPALIVE int latchwork_command(const char* name) {
  Page& page = ThePage();
  const auto command = CommandNamed(name);
  if (!page.viewer || !command) return 0;
  page.viewer->Command(*command);
  return 1;
}

// A point on the timeline: the run goes there as a jump does.
EMSCRIPTEN_KEEPALIVE void latchwork_seek(double frame) {
  Page& page = ThePage();
  if (!page.viewer || frame < 0) return;
  page.viewer->JumpToFrame(static_cast<std::uint64_t>(frame));
  page.going = true;
}

// At each turn of the page, where the run stands: 1 on its way to a landing, 2 paused, 4 over;
// 0 while it plays.
EMSCRIPTEN_KEEPALIVE int latchwork_turn_state() {
  web::PageViewer* v = ThePage().viewer.get();
  if (!v) return 4;
  return (v->seeking() ? 1 : 0) | (v->viewer().paused() ? 2 : 0) | (v->over() ? 4 : 0);
}

// How many times the run was made again for a jump.
EMSCRIPTEN_KEEPALIVE double latchwork_jumps() {
  web::PageViewer* v = ThePage().viewer.get();
  return v ? static_cast<double>(v->viewer().jumps()) : 0;
}

// The frame on the canvas; -1 before the first.
EMSCRIPTEN_KEEPALIVE double latchwork_shown_frame() {
  const web::CanvasPicture* picture = Picture();
  return picture && picture->has_frame() ? static_cast<double>(picture->frame().number) : -1;
}

EMSCRIPTEN_KEEPALIVE double latchwork_picture_serial() {
  const web::CanvasPicture* picture = Picture();
  return picture ? static_cast<double>(picture->serial()) : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* latchwork_picture() {
  const web::CanvasPicture* picture = Picture();
  return picture ? picture->rgba() : nullptr;
}

// Where the run is, as JSON: the shown frame's number, scene and machine time, what the viewer
// holds back, whether it is on its way to a jump's landing (and how far it has come), the beam
// view, and how it keeps up with the real world.
EMSCRIPTEN_KEEPALIVE const char* latchwork_status() {
  Page& page = ThePage();
  JsonObject o;
  if (const web::CanvasPicture* picture = Picture(); picture && picture->has_frame()) {
    const host::ShownFrame& f = picture->frame();
    o.Add("frame", f.number).Add("scene", std::string_view(f.scene)).Add("time_ns", f.time);
  }
  if (web::PageViewer* v = page.viewer.get()) {
    const web::PlaySpeed& speed = v->speed();
    const auto beam = v->beam_now();
    o.Add("paused", v->viewer().paused())
        .Add("muted", v->viewer().muted())
        .Add("seeking", v->seeking())
        .Add("machine_ns", v->viewer().run().machine().clock().now())
        .Add("over", v->over())
        .Add("beam_view", v->beam_view())
        .Add("beam_routine", std::string_view(beam ? beam->routine : std::string()))
        .Add("speed", speed.speed())
        .Add("behind", speed.behind())
        .Add("speed_behind", speed.speed_behind())
        .Add("picture_every", static_cast<std::uint64_t>(speed.picture_every()));
  }
  page.text = o.Close();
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
  status.frames_shown_per_second = page.viewer->speed().pictures_per_second();
  status.speed = page.viewer->speed().speed();
  status.paused = page.viewer->viewer().paused();
  status.muted = page.viewer->viewer().muted();
  status.beam_view = page.viewer->beam_view();
  if (const auto beam = page.viewer->beam_now()) {
    status.beam_line = beam->line;
    status.beam_routine = beam->routine;
  }
  page.overlay =
      host::DrawTextPicture(host::OverlayLines(status, with_keys != 0, web::PageViewerKeys()));
  page.text =
      JsonObject()
          .Add("at", std::uint64_t{reinterpret_cast<std::uintptr_t>(page.overlay.rgba.data())})
          .Add("width", static_cast<std::uint64_t>(page.overlay.width))
          .Add("height", static_cast<std::uint64_t>(page.overlay.height))
          .Close();
  return page.text.c_str();
}

// The beam view's page of `frame` of the run being played: made by running that run again,
// unseen; latchwork_beam_page_advance runs it on.
EMSCRIPTEN_KEEPALIVE void latchwork_beam_page(double frame) {
  Page& page = ThePage();
  if (!page.viewer || frame < 0) return;
  host::RunSettings settings = page.viewer->settings();
  settings.replayed_keys = page.viewer->viewer().run().typed_keys();
  page.beam_page =
      std::make_unique<web::BeamPageMaker>(std::move(settings), static_cast<std::uint64_t>(frame));
}

// Runs the page's run on for up to `budget_ms` (latchwork_beam_page_state says how far it came).
EMSCRIPTEN_KEEPALIVE void latchwork_beam_page_advance(double budget_ms) {
  Page& page = ThePage();
  if (page.beam_page) page.beam_page->Advance(budget_ms);
}

// As JSON: whether the page is made, the frame, the machine time the run has reached, and the
// page's size once done (0: the run never reached the frame).
EMSCRIPTEN_KEEPALIVE const char* latchwork_beam_page_state() {
  Page& page = ThePage();
  JsonObject o;
  if (web::BeamPageMaker* maker = page.beam_page.get()) {
    o.Add("done", maker->done())
        .Add("frame", maker->frame())
        .Add("machine_ns", maker->machine_time());
    if (maker->done()) o.Add("bytes", static_cast<std::uint64_t>(maker->page().size()));
  }
  page.text = o.Close();
  return page.text.c_str();
}

// The page made, once done; the maker goes with the next call of latchwork_beam_page.
EMSCRIPTEN_KEEPALIVE const char* latchwork_beam_page_html() {
  Page& page = ThePage();
  return page.beam_page ? page.beam_page->page().c_str() : "";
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
