#include "driver/music_control.h"

namespace driver {

namespace {

constexpr std::uint8_t kSoundService = 0x68;
constexpr std::uint8_t kSoundDetect = 1;
constexpr std::uint8_t kSoundLoadModule = 2;
constexpr std::uint8_t kSoundStart = 4;
constexpr std::uint16_t kReservedCall = 0x0508;  // function 8; the service ignores BH = 5
constexpr std::uint16_t kSoundStop = 9;
constexpr std::uint16_t kSoundRelease = 3;
constexpr std::uint8_t kSoundInstallCheck = 10;
constexpr std::uint16_t kDetectUnanswered = 1111;

void PointAt(pc::Regs& regs, pc::FarPtr at) {
  regs.es = at.segment;
  regs.dx = at.offset;
}

}  // namespace

void ProbeCard(SceneContext& ctx, const MusicControlData& data) {
  const pc::Routine routine(ctx.face, "ProbeCard");
  pc::ProgramFace& face = ctx.face;
  // One register set for all three calls: the service preserves every register, so the second
  // detection only reloads BL.
  pc::Regs regs;
  face.memory().Write16(data.install_word, 0);
  regs.set_bl(kSoundInstallCheck);
  PointAt(regs, data.install_word);
  face.Int86(kSoundService, regs);

  face.memory().Write16(data.detect_word, kDetectUnanswered);
  regs.set_bl(kSoundDetect);
  PointAt(regs, data.detect_word);
  face.Int86(kSoundService, regs);
  regs.set_bl(kSoundDetect);
  face.Int86(kSoundService, regs);
}

void StartMusic(SceneContext& ctx, const MusicControlData& data) {
  const pc::Routine routine(ctx.face, "StartMusic");
  pc::ProgramFace& face = ctx.face;
  ProbeCard(ctx, data);
  pc::Regs regs;
  // The name's first character, one past its length byte.
  regs.set_bl(kSoundLoadModule);
  PointAt(regs, data.module_name + 1);
  face.Int86(kSoundService, regs);

  regs.bx = kReservedCall;
  PointAt(regs, data.reserved_area);
  face.Int86(kSoundService, regs);

  ctx.sound.SoundOutputOn();

  regs.set_bl(kSoundStart);
  face.Int86(kSoundService, regs);
}

void StopMusic(SceneContext& ctx, const MusicControlData&) {
  const pc::Routine routine(ctx.face, "StopMusic");
  pc::ProgramFace& face = ctx.face;
  pc::Regs regs;
  regs.bx = kSoundStop;
  face.Int86(kSoundService, regs);
  regs.bx = kSoundRelease;
  face.Int86(kSoundService, regs);
}

}  // namespace driver
