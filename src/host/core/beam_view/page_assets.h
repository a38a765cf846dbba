// The beam view page's style sheet and script, compiled in from page.css and page.js beside
// this file so that every page carries them inline.
#pragma once

namespace host {

extern const char kBeamViewStyle[];
extern const char kBeamViewScript[];

}  // namespace host
