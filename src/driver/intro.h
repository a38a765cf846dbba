// The intro as a DOS program: its image (the asset blocks and the variables handed out as far
// pointers), the units' initialisation in their order, and the main sequence.
#pragma once

#include <functional>

#include "assets/catalogue.h"
#include "driver/music_control.h"
#include "driver/scene_context.h"
#include "pc/runtime.h"

namespace intro {

class Intro : public pc::Program {
 public:
  void Build(pc::ProgramImage& image) override;
  void Main(pc::Runtime& runtime) override;

  const assets::Catalogue& catalogue() const { return catalogue_; }

  // What runs after the units' initialisation; the intro's main sequence unless a test puts a
  // part of it there instead.
  using Body = std::function<void(driver::SceneContext&, const driver::MusicControlData&)>;
  void SetBody(Body body) { body_ = std::move(body); }

 private:
  using Item = pc::ProgramImage::Item;

  assets::Catalogue catalogue_;
  Body body_;
  Item scene_palette_ = 0;
  Item fade_palette_ = 0;
  Item install_word_ = 0;
  Item detect_word_ = 0;
  Item module_name_ = 0;
  Item reserved_area_ = 0;
  Item sound_service_code_ = 0;
  Item tick_handler_code_ = 0;
};

}  // namespace intro
