// Who holds the music over the whole intro, as the sound service and the timer vector see it: the
// service calls in their order, every change of vector 8 between them, the vector as the end
// screen is written, and the song going on by itself through the scroller's opening and closing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/main_sequence.h"
#include "pc/vga/vga.h"
#include "sound/service.h"
#include "support/intro_harness.h"

namespace {

constexpr pc::FarPtr kServiceSpy{0xF000, 0x0020};
constexpr pc::FarPtr kDosSpy{0xF000, 0x0030};
constexpr std::uint8_t kDosVector = 0x21;
constexpr std::uint8_t kWriteHandle = 0x40;
constexpr std::uint16_t kStandardOutput = 1;

// Sits in front of DOS and of the sound service, and watches the display frame by frame.
class MusicWatch : public pc::FrameSink {
 public:
  struct Frame {
    pc::FrameRecord record;
    // The song moved on since the frame before; at under nine rows a second that is one row.
    bool row_played = false;
  };

  explicit MusicWatch(pc::Machine& m) : m_(m) {
    dos_ = m.cpu().Vector(kDosVector);
    m.cpu().Register(kDosSpy, [this](pc::Regs& r) { CallDos(r); });
    m.cpu().SetVector(kDosVector, kDosSpy);
    m.vga().AttachFrameSink(this);
  }

  // Once the sound system is up: the service and the song to watch.
  void Follow(const sound::SongState& song) {
    song_ = &song;
    service_ = m_.cpu().Vector(sound::kServiceVector);
    m_.cpu().Register(kServiceSpy, [this](pc::Regs& r) {
      events.push_back("int 68h function " + std::to_string(r.bl()));
      m_.cpu().Call(service_, r);
    });
    m_.cpu().SetVector(sound::kServiceVector, kServiceSpy);
  }

  void FrameDone(const pc::FrameRecord& record, std::span<const std::uint8_t>) override {
    const int place = SongPlace();
    frames.push_back({record, place != place_at_last_frame_});
    place_at_last_frame_ = place;
  }

  std::vector<std::string> events;
  std::vector<Frame> frames;

 private:
  void CallDos(pc::Regs& r) {
    const pc::FarPtr timer_before = m_.cpu().Vector(8);
    if (r.ah() == kWriteHandle && r.bx == kStandardOutput && !end_screen_seen_) {
      end_screen_seen_ = true;
      events.push_back("end screen, vector 8 at " + TimerHandler(timer_before));
    }
    m_.cpu().Call(dos_, r);
    const pc::FarPtr timer_after = m_.cpu().Vector(8);
    if (timer_after != timer_before) events.push_back("vector 8 to " + TimerHandler(timer_after));
  }

  static std::string TimerHandler(pc::FarPtr at) {
    return at == pc::Bios::kTimerHandler ? "BIOS" : "song";
  }

  int SongPlace() const { return song_ ? song_->Position * 64 + song_->Row : 0; }

  pc::Machine& m_;
  pc::FarPtr dos_;
  pc::FarPtr service_;
  const sound::SongState* song_ = nullptr;
  int place_at_last_frame_ = 0;
  bool end_screen_seen_ = false;
};

class MusicHandover : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = std::make_unique<pc::Machine>();
    watch_ = std::make_unique<MusicWatch>(*machine_);
    exit_code_ =
        testing_support::RunIntroPart(*machine_, [](driver::SceneContext& ctx,
                                                    const driver::MusicControlData& music) {
          watch_->Follow(ctx.sound.song());
          driver::MainSequence(ctx, music);
        }).exit_code;
  }
  static void TearDownTestSuite() {
    watch_.reset();
    machine_.reset();
  }

  // The first frame of the scroller's set-up: the unchained layout shown from the upper text row.
  static std::size_t ScrollerStart() {
    const auto& f = watch_->frames;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const pc::FrameRecord& r = f[i].record;
      if (r.graphics && !r.chain4 && r.start_address == 200 * 160) return i;
    }
    return f.size();
  }
  static int RowsPlayed(std::size_t from, std::size_t count) {
    int rows = 0;
    for (std::size_t i = from; i < from + count; ++i) rows += watch_->frames[i].row_played;
    return rows;
  }

  static std::unique_ptr<pc::Machine> machine_;
  static std::unique_ptr<MusicWatch> watch_;
  static int exit_code_;
};
std::unique_ptr<pc::Machine> MusicHandover::machine_;
std::unique_ptr<MusicWatch> MusicHandover::watch_;
int MusicHandover::exit_code_ = -1;

// The scroller takes the song off the timer and gives it back; only then is the music stopped,
// so the program writes its end screen with the BIOS's own timer handler in place.
TEST_F(MusicHandover, TheServiceStopsTheMusicAfterTheScrollerAndBeforeTheEndScreen) {
  EXPECT_EQ(exit_code_, 0);
  EXPECT_EQ(watch_->events, (std::vector<std::string>{
                                "int 68h function 10",
                                "int 68h function 1",
                                "int 68h function 1",
                                "int 68h function 2",
                                "int 68h function 8",
                                "int 68h function 4",
                                "vector 8 to song",
                                "vector 8 to BIOS",  // the scroll steps the song itself
                                "vector 8 to song",
                                "int 68h function 9",
                                "vector 8 to BIOS",
                                "int 68h function 3",
                                "end screen, vector 8 at BIOS",
                            }));
}

// The timer plays about 53 / 6 rows a second, 70.086 frames a second.
TEST_F(MusicHandover, TheTimerPlaysTheSongThroughTheScrollersOpeningAndClosing) {
  constexpr double kRowsPerFrame = 53.0 / 6 / 70.086;
  constexpr std::size_t kShowFrames = 2, kOpeningFrames = 170, kScrollFrames = 1515 * 8;
  constexpr std::size_t kClosingFrames = 31 + 1 + 31 + 63;  // split, reset, stretch, fade
  const std::size_t opening = ScrollerStart() + kShowFrames;
  const std::size_t closing = opening + kOpeningFrames + kScrollFrames;
  ASSERT_LE(closing + kClosingFrames, watch_->frames.size());
  EXPECT_NEAR(RowsPlayed(opening, kOpeningFrames), kOpeningFrames * kRowsPerFrame, 2);
  EXPECT_NEAR(RowsPlayed(closing, kClosingFrames), kClosingFrames * kRowsPerFrame, 2);
}

}  // namespace
