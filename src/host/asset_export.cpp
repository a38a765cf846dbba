#include "host/asset_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "assets/stored_blocks.h"
#include "host/core/stop_switch.h"
#include "host/files/pending_file.h"
#include "host/files/png_writer.h"
#include "host/files/publication.h"
#include "host/files/quoted_path.h"
#include "host/files/signal_watch.h"
#include "host/session.h"

namespace host {

namespace {

using assets::Block;

struct PictureFile {
  const char* name;
  Block pixels_block;
  std::size_t width;
  std::size_t rows;
  Block palette_block;
  std::size_t palette_offset;
  // The mask's two values (0 and 128) are near-black greys through the plasma's palette, which
  // fades them in from white only as the scene runs; black and white is what the mask means.
  bool black_and_white = false;
};

constexpr PictureFile kPictures[] = {
    {"LogoPicture.png", Block::LogoBlock, 320, 200, Block::LogoBlock, assets::kLogoPaletteOffset},
    {"FontPicture.png", Block::FontBlock, 320, 200, Block::LogoBlock, assets::kLogoPaletteOffset},
    {"MaskLayer.png", Block::MaskBlock, 320, 200, Block::WaveBlock, assets::kPlasmaPaletteOffset,
     true},
    {"WaveLayer.png", Block::WaveBlock, 320, 200, Block::WaveBlock, assets::kPlasmaPaletteOffset},
    {"RotozoomTexture.png", Block::TextureBlock, assets::kTextureRowBytes, assets::kTextureRows,
     Block::TextureBlock, assets::kTexturePaletteOffset},
};

std::span<const std::uint8_t> Bytes(Block block) {
  return assets::Stored(block).bytes;
}

// One file of an export, made in memory before anything is written.
struct ExportFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> PictureBytes(const PictureFile& picture) {
  const auto dac = Bytes(picture.palette_block).subspan(picture.palette_offset, 768);
  std::vector<std::uint8_t> palette(768);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = picture.black_and_white ? (i < 3 ? 0 : 0xFF) : WidenDacComponent(dac[i] & 0x3F);
  }
  const PngImage image{static_cast<int>(picture.width), static_cast<int>(picture.rows),
                       Bytes(picture.pixels_block).first(picture.width * picture.rows), palette};
  std::vector<std::uint8_t> png;
  std::string error;
  // In memory libpng fails only for want of it.
  if (!EncodePng(image, PngCompression::kSmall, png, error)) throw std::bad_alloc();
  return png;
}

// Every file of --export-assets, by its name in the directory.
std::vector<ExportFile> AssetFiles() {
  std::vector<ExportFile> files;
  for (Block block : assets::kAllBlocks) {
    const auto bytes = Bytes(block);
    files.push_back(
        {std::string(assets::Stored(block).name) + ".bin", {bytes.begin(), bytes.end()}});
  }
  for (const PictureFile& picture : kPictures)
    files.push_back({picture.name, PictureBytes(picture)});
  files.push_back({"latchwork.mod", ModuleFile()});
  std::vector<std::uint8_t> text(Bytes(Block::ScrollText).begin(),
                                 Bytes(Block::ScrollText).begin() + kScrollTextCharacters);
  text.push_back('\n');
  files.push_back({"ScrollText.txt", std::move(text)});
  return files;
}

void Say(const std::string& line) {
  std::fprintf(stderr, "latchwork: %s\n", line.c_str());
}

// The files of one command's exports, written all or none: every file under a temporary name
// first, then all of them renamed at once; on any failure, or a signal, nothing of them stays,
// not even the directories made for them.
class Export {
 public:
  explicit Export(const StopSwitch& stop) : stop_(stop) {}
  ~Export() {
    files_.clear();
    if (kept_) return;
    for (auto dir = made_.rbegin(); dir != made_.rend(); ++dir) ::rmdir(dir->c_str());
  }

  bool MakeDirectories(const DirectoryTarget& dir, std::string& error) {
    for (const std::string& missing : dir.missing) {
      if (::mkdir(missing.c_str(), 0777) == 0) {
        made_.push_back(missing);
      } else if (errno != EEXIST) {
        error = "cannot create directory " + QuotedPath(missing) + ": " + std::strerror(errno);
        return false;
      }
    }
    return true;
  }
  bool Write(const OutputTarget& target, std::span<const std::uint8_t> bytes, std::string& error) {
    auto file = PendingFile::Open(target, &stop_, error);
    if (!file) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file->stream());
    if (!file->Close(error)) return false;
    files_.push_back(std::move(file));
    return true;
  }
  // False with nothing said in `error` when a signal stopped the export.
  bool Publish(std::string& error) {
    const HeldSignals held;
    if (stop_.abandoned()) return false;
    Publication publication;
    for (auto& file : files_) file->Stage(publication);
    kept_ = publication.Publish(error);
    return kept_;
  }

 private:
  const StopSwitch& stop_;
  std::vector<std::string> made_;  // outermost first
  std::vector<std::unique_ptr<PendingFile>> files_;
  bool kept_ = false;
};

// The assets' files, each resolved in their directory (which exists by now).
bool ResolveAssets(const std::string& dir, const std::vector<ExportFile>& files,
                   std::vector<OutputTarget>& targets, std::string& error) {
  for (const ExportFile& file : files) {
    auto target = ResolveOutput("--export-assets", dir + "/" + file.name, error);
    if (!target) return false;
    targets.push_back(std::move(*target));
  }
  return true;
}

int Exports(const Options& o, const StopSwitch& stop) {
  std::string error;
  std::optional<OutputTarget> module;
  std::optional<DirectoryTarget> dir;
  if (!o.export_module_path.empty()) {
    module = ResolveOutput("--export-module", o.export_module_path, error);
    if (!module) {
      Say(error);
      return kExitFailure;
    }
  }
  if (!o.export_assets_dir.empty()) {
    dir = ResolveOutputDirectory("--export-assets", o.export_assets_dir, error);
    if (!dir) {
      Say(error);
      return kExitFailure;
    }
    if (module && module->kind == TargetKind::kFile &&
        (module->real_path == dir->real_path ||
         dir->real_path.starts_with(module->real_path + "/"))) {
      Say("--export-module " + QuotedPath(o.export_module_path) + " is where --export-assets " +
          QuotedPath(o.export_assets_dir) + " would be");
      return kExitUsage;
    }
  }
  const std::vector<std::uint8_t> module_bytes = ModuleFile();
  const std::vector<ExportFile> assets = dir ? AssetFiles() : std::vector<ExportFile>{};
  Export written(stop);
  std::vector<OutputTarget> asset_targets;
  if (dir && !(written.MakeDirectories(*dir, error) &&
               ResolveAssets(o.export_assets_dir, assets, asset_targets, error))) {
    Say(error);
    return kExitFailure;
  }
  for (const OutputTarget& asset : asset_targets) {
    if (module && asset.identity == module->identity && !asset.shared_device) {
      Say("--export-module " + QuotedPath(o.export_module_path) + " and --export-assets " +
          QuotedPath(asset.path) + " name the same file");
      return kExitUsage;
    }
  }
  bool done = !module || written.Write(*module, module_bytes, error);
  for (std::size_t i = 0; done && i < assets.size(); ++i) {
    done = written.Write(asset_targets[i], assets[i].bytes, error);
  }
  done = done && written.Publish(error);
  if (stop.interrupting_signal() != 0) {
    Say("stopped by " + SignalName(stop.interrupting_signal()) + "; nothing was kept");
    return kExitInterrupted;
  }
  if (!done) {
    Say(error);
    return kExitFailure;
  }
  if (module) {
    Say("wrote " + QuotedPath(o.export_module_path) + " (" + std::to_string(module_bytes.size()) +
        " bytes)");
  }
  if (dir) {
    std::size_t bytes = 0;
    for (const ExportFile& file : assets) bytes += file.bytes.size();
    Say("wrote " + std::to_string(assets.size()) + " files into " +
        QuotedPath(o.export_assets_dir) + " (" + std::to_string(bytes) + " bytes)");
  }
  return 0;
}

}  // namespace

std::vector<std::uint8_t> ModuleFile() {
  const auto song = Bytes(Block::ModuleSongBlock).first(kModuleSongBytes);
  const auto samples = Bytes(Block::ModuleSampleBlock).first(kModuleSampleBytes);
  std::vector<std::uint8_t> module(song.size() + samples.size());
  std::copy(song.begin(), song.end(), module.begin());
  std::copy(samples.begin(), samples.end(),
            module.begin() + static_cast<std::ptrdiff_t>(song.size()));
  return module;
}

int RunExports(const Options& o) {
  // Signals stop an export as they stop a run: whatever it made goes.
  StopSwitch stop;
  const SignalWatch signals(stop);
  return Exports(o, stop);
}

}  // namespace host
