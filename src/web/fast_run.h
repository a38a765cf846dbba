// The page's fast mode, for tests: the whole intro from power-on as fast as the page runs it, a
// slice at a time, nothing shown or heard. It keeps every frame's hash and the sound's until the
// program ends, as the native build's recordings do, and the pixels of one chosen frame.
#pragma once

#include <cstdint>
#include <optional>

#include "host/core/frame_slot.h"
#include "host/core/stepped_run.h"
#include "web/run_hashes.h"

namespace web {

class FastRun : private host::RunListener, private pc::FrameSink {
 public:
  explicit FastRun(std::optional<std::uint64_t> still_frame);

  // Runs `slice` of machine time more; false once the run is over.
  bool RunFor(pc::Nanos slice);

  const RunHashes& hashes() const { return hashes_; }
  int exit_code() const { return stepped_->exit_code(); }
  // The chosen frame, once it has been drawn.
  const std::optional<host::ShownFrame>& still() const { return still_; }

 private:
  void ProgramEnded(pc::Machine& machine) override;
  bool WantsPixels(std::uint64_t number) const override { return number == still_frame_; }
  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t> rgb) override;

  std::optional<std::uint64_t> still_frame_;
  std::optional<host::ShownFrame> still_;
  host::StopSwitch stop_;
  RunHashes hashes_;
  std::unique_ptr<host::SteppedRun> stepped_;
};

}  // namespace web
