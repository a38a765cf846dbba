// The driver's music control: the service calls in their order, with their registers and data,
// and the one direct call in between.
#include "driver/music_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/service.h"
#include "support/intro_harness.h"

namespace {

// Sits in front of the sound service on vector 68h and notes every call, and every write to the
// card's mix control port, in the order they come.
class CallLog : public pc::IoTraceSink {
 public:
  // An address where the machine has no code of its own; the test asserts this before it builds a
  // log, since registering here would otherwise replace something.
  static constexpr pc::FarPtr kSpy{0xF000, 0x0010};

  // The service must already be installed when the log is built, because the vector found now is
  // where calls are passed on to. It has to be read before the vector is changed, or the spy would
  // call itself.
  CallLog(pc::Machine& m, const driver::MusicControlData& data) : m_(m), data_(data) {
    service_ = m.cpu().Vector(sound::kServiceVector);
    // The call is noted before it is forwarded, so the logged words show memory as the driver left
    // it and not the service's answer.
    m.cpu().Register(kSpy, [this](pc::Regs& r) {
      Note(r);
      m_.cpu().Call(service_, r);
    });
    m.cpu().SetVector(sound::kServiceVector, kSpy);
    m.SetIoTrace(this);
  }
  // The machine holds a plain pointer to this sink, so it must be detached before the log is gone.
  // The old vector goes back so that later calls reach the service directly.
  ~CallLog() override {
    m_.SetIoTrace(nullptr);
    m_.cpu().SetVector(sound::kServiceVector, service_);
  }

  void Access(pc::Nanos, pc::IoDirection dir, int, std::uint16_t port,
              std::uint16_t value) override {
    if (dir == pc::IoDirection::kOut && port == 0x240)
      calls.push_back("out 240h " + std::to_string(value));
  }

  std::vector<std::string> calls;

 private:
  // The word at ES:DX is read for every call, but it is added to the text just when the pointer
  // matches one of the driver's data addresses. Calls that pass no such pointer are logged with BX
  // alone.
  void Note(const pc::Regs& r) {
    std::string text = "int 68h BX=" + Hex(r.bx);
    const pc::FarPtr at = r.es_dx();
    const std::uint16_t word = m_.memory().Read16(at);
    if (at == data_.install_word) text += " InstallWord=" + std::to_string(word);
    if (at == data_.detect_word) text += " DetectWord=" + std::to_string(word);
    // The word is little-endian, so its low byte is the first character, and 0 there means an
    // empty name.
    if (at == data_.module_name + 1) text += " name[0]=" + std::to_string(word & 0xFF);
    if (at == data_.reserved_area) text += " ReservedArea";
    calls.push_back(text);
  }
  static std::string Hex(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
  }

  pc::Machine& m_;
  driver::MusicControlData data_;
  pc::FarPtr service_;
};

// Both runs, with a card and without, must give the same calls. The one difference is the third
// entry, which shows the answer that the first detection left: 0 with a card, 1 without.
TEST(MusicControl, CallsTheServiceInItsOrderWithItsSettings) {
  for (std::optional<std::uint16_t> card :
       {std::optional<std::uint16_t>{0x240}, std::optional<std::uint16_t>{}}) {
    pc::Machine machine({.gus_base = card});
    std::vector<std::string> calls;
    std::uint16_t install = 0, detect = 0;
    const auto run = testing_support::RunIntroPart(
        machine, [&](driver::SceneContext& ctx, const driver::MusicControlData& music) {
          ASSERT_FALSE(machine.cpu().HasCode(CallLog::kSpy));
          CallLog log(machine, music);
          driver::StartMusic(ctx, music);
          // Read between start and stop, so these are the results of the start-up calls.
          install = machine.memory().Read16(music.install_word);
          detect = machine.memory().Read16(music.detect_word);
          driver::StopMusic(ctx, music);
          // The log dies at the end of this lambda, so its entries are copied out first, after the
          // stop calls have been added.
          calls = log.calls;
        });
    EXPECT_EQ(run.exit_code, 0);
    const std::string found = card ? "0" : "1";
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "int 68h BX=000A InstallWord=0",
                         "int 68h BX=0001 DetectWord=1111",
                         "int 68h BX=0001 DetectWord=" + found,
                         "int 68h BX=0002 name[0]=0",
                         "int 68h BX=0508 ReservedArea",
                         "out 240h 4",
                         "int 68h BX=0504 ReservedArea",
                         "int 68h BX=0009",
                         "int 68h BX=0003",
                     }));
    EXPECT_EQ(install, 1234);
    EXPECT_EQ(detect, card ? 0 : 1);
  }
}

}  // namespace
