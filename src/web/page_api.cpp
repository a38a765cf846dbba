// What the page's script calls: start a run (played or fast), take the picture for the canvas,
// hand keys in, read the line under the picture and, for tests, the run's hashes. One run at a
// time; the calls other than the two runs are made while a run waits for its turn.
#include <emscripten.h>
#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "assets/stored_blocks.h"
#include "pc/vga/character_rom.h"
#include "web/audio_clock.h"
#include "web/canvas_picture.h"
#include "web/page_run.h"

namespace {

struct Page {
  web::AudioClock clock;
  std::unique_ptr<web::PageRunView> view;
  web::CanvasPicture picture;
  std::string text;  // the last string handed to the script
  int exit_code = -1;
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

web::PageRunSettings Settings(bool fast, const char* start_scene, double start_frame,
                              double still_frame) {
  web::PageRunSettings s;
  s.fast = fast;
  if (start_scene && *start_scene) {
    s.start_at = host::StartPoint{start_scene, 0};
  } else if (start_frame >= 0) {
    s.start_at = host::StartPoint{{}, static_cast<std::uint64_t>(start_frame)};
  }
  if (still_frame >= 0) s.still_frame = static_cast<std::uint64_t>(still_frame);
  return s;
}

int Run(const web::PageRunSettings& settings) {
  Page& page = ThePage();
  page.view = std::make_unique<web::PageRunView>();
  page.exit_code = -1;
  page.exit_code = web::RunInPage(settings, page.clock, *page.view);
  return page.exit_code;
}

}  // namespace

extern "C" {

// Plays the intro from power-on, or from a start point (a scene's name, or a frame number >= 0),
// until its end and a key after it.
EMSCRIPTEN_KEEPALIVE int latchwork_play(const char* start_scene, double start_frame) {
  return Run(Settings(false, start_scene, start_frame, -1));
}

// Runs the whole intro as fast as the page can, keeping the hashes and the still of one frame.
EMSCRIPTEN_KEEPALIVE int latchwork_fast(double still_frame) {
  return Run(Settings(true, nullptr, -1, still_frame));
}

// Brings the canvas's picture up to date at width x height device pixels: the newest frame that
// is due, or the fast run's still. Whether it changed.
EMSCRIPTEN_KEEPALIVE int latchwork_update_picture(int width, int height) {
  Page& page = ThePage();
  if (!page.view) return 0;
  if (page.view->still_taken) {
    page.view->still_taken = false;
    page.picture.Show(page.view->still, width, height);
    return 1;
  }
  return page.picture.Update(page.view->frames, page.clock.Now(), width, height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* latchwork_picture() {
  return ThePage().picture.rgba();
}

EMSCRIPTEN_KEEPALIVE void latchwork_key(int scan_code, int ascii) {
  Page& page = ThePage();
  if (page.view) {
    page.view->keys.emplace_back(static_cast<std::uint8_t>(scan_code),
                                 static_cast<std::uint8_t>(ascii));
  }
}

// The line under the picture, as JSON: the shown frame's number, scene and machine time.
EMSCRIPTEN_KEEPALIVE const char* latchwork_status() {
  Page& page = ThePage();
  page.text = "{}";
  if (page.view && page.view->shown) {
    const web::ShownFrames::Begun& b = page.view->shown->At(page.clock.Now());
    page.text = "{\"frame\":" + std::to_string(b.number) + ",\"scene\":\"" + b.scene +
                "\",\"time_ns\":" + std::to_string(b.time) + "}";
  }
  return page.text.c_str();
}

// The fast run's results, as JSON: every frame's hash and the sound's.
EMSCRIPTEN_KEEPALIVE const char* latchwork_hashes() {
  Page& page = ThePage();
  page.text = "{}";
  if (!page.view) return page.text.c_str();
  const web::RunHashes& h = page.view->hashes;
  std::string frames;
  frames.reserve(h.frame_hashes().size() * 19);
  for (std::uint64_t f : h.frame_hashes()) {
    if (!frames.empty()) frames += ',';
    frames += '"' + Hex(f) + '"';
  }
  page.text = "{\"exit_code\":" + std::to_string(page.exit_code) + ",\"sound\":\"" +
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
