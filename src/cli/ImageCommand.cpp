// quillmark-recover image: the imager with a progress line and Ctrl-C.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/DRConfig.h"
#include "app/Log.h"
#include "app/WideText.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/ProgressLine.h"
#include "cli/ScanSource.h"
#include "storage/DiskImager.h"
#include "storage/ImagingJob.h"
#include "storage/RescueMapFile.h"

namespace {

using qm::ImagingCheck;

const char* PhaseText(char phase) {
  switch (phase) {
    case qm::RESCUE_NON_TRIED: return "copying";
    case qm::RESCUE_NON_TRIMMED: return "splitting failed areas";
    case qm::RESCUE_BAD_SECTOR: return "retrying bad sectors";
    default: return "finished";
  }
}

std::string Percent(uint64_t part, uint64_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return text;
}

// "rescued 12.6 MB of 67.1 MB (18.8%), bad 12.3 KB in 3 areas, 24.0 MB/s,
// elapsed 00:00:01, left 00:00:02 (copying)"
std::string ProgressText(const qm::ImagerProgress& p) {
  std::string text = "rescued " + SizeText(p.rescuedBytes) + " of " + SizeText(p.totalBytes) + " (" +
                     Percent(p.rescuedBytes, p.totalBytes) + "), bad " + SizeText(p.badBytes) + " in " +
                     std::to_string(p.badAreas) + (p.badAreas == 1 ? " area, " : " areas, ") +
                     SizeText(static_cast<uint64_t>(p.bytesPerSecond)) + "/s, elapsed " + ClockText(p.seconds);
  if (p.secondsLeft >= 0 && p.phase != qm::RESCUE_FINISHED) text += ", left " + ClockText(p.secondsLeft);
  return text + " (" + PhaseText(p.phase) + ")";
}

class CliImagerCallback : public qm::IImagerCallback {
public:
  explicit CliImagerCallback(ProgressLine& line) : line_(line) {}
  int OnProgress(const qm::ImagerProgress& progress, const qm::RescueMap&) override {
    last_ = progress;
    line_.Show(ProgressText(progress));
    return Interrupted() ? -1 : 0;
  }
  const qm::ImagerProgress& Last() const { return last_; }

private:
  ProgressLine& line_;
  qm::ImagerProgress last_;
};

std::string CheckText(ImagingCheck check, const std::string& source, const std::string& image,
                      const std::string& map) {
  const std::string both = image + " or its map " + map;
  switch (check) {
    case ImagingCheck::OK: return {};
    case ImagingCheck::SOURCE_EMPTY: return source + " is empty (no medium?)";
    case ImagingCheck::SAME_PATHS: return "the image and its map cannot be one file (" + image + ")";
    case ImagingCheck::IS_SOURCE: return both + " is the source " + source + " itself";
    case ImagingCheck::NO_FOLDER: return "the folder of " + both + " does not exist";
    case ImagingCheck::ON_SOURCE_DISK:
      return both + " is on the disk being imaged (" + source + "); writing there could overwrite what is to be read";
    case ImagingCheck::NOT_A_FILE: return both + " exists and is not a regular file";
    case ImagingCheck::IMAGE_WITHOUT_MAP:
      return image + " exists and has no map " + map + "; it is not overwritten (remove it, or give its map with --map)";
    case ImagingCheck::MAP_WITHOUT_IMAGE: return "the map " + map + " exists but its image " + image + " does not";
    case ImagingCheck::MAP_UNREADABLE: return map + " is not a mapfile";
    case ImagingCheck::MAP_OTHER_SIZE: return "the map " + map + " is of a device of another size than " + source;
    case ImagingCheck::IMAGE_TOO_LARGE: return image + " is larger than " + source + ": the image of something else";
    case ImagingCheck::CANNOT_CREATE: return "cannot create " + image + ": " + std::strerror(errno);
    case ImagingCheck::CANNOT_WRITE_MAP: return "cannot write the map " + map + ": " + std::strerror(errno);
  }
  return {};
}

std::string CommandLine(const CliOptions& options, const std::string& map) {
  std::string text = "quillmark-recover image " + options.source + " --to " + options.target + " --map " + map +
                     " --retries " + std::to_string(options.retries);
  return options.reverse ? text + " --reverse" : text;
}

std::string StartTime() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

int RunImage(const CliOptions& options) {
  ScannedSource source;
  std::vector<PartitionEntry> entries;
  PartitionEntry chosen;
  bool hasChosen = false;
  std::string error;
  if (int code = OpenSource(options.source, &source, &entries, &chosen, &hasChosen, &error); code != EXIT_DONE) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return code;
  }
  const std::string mapPath = options.mapPath.empty() ? qm::MapPathBeside(options.target) : options.mapPath;
  const CDRConfig& config = GetConfig();
  const std::vector<std::string> heading = {
      "Mapfile. Created by " + WideToUtf8(config.ProductName()) + " " + WideToUtf8(config.VersionText()),
      "Command line: " + CommandLine(options, mapPath), "Start time: " + StartTime()};
  qm::ImagingJob job;
  const ImagingCheck check = qm::PrepareImaging(source.device, source.path, options.target, mapPath, heading, &job);
  if (check != ImagingCheck::OK) {
    std::fprintf(stderr, "quillmark-recover: %s\n", CheckText(check, source.name, options.target, mapPath).c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  if (job.resumed) {
    std::printf("Going on with %s from its map %s: %s of %s rescued so far.\n", options.target.c_str(),
                mapPath.c_str(), SizeText(job.map.BytesWith(qm::RESCUE_FINISHED)).c_str(),
                SizeText(job.map.End()).c_str());
  }
  LogA(LOG_INFO, "image %s to %s (map %s)", source.path.c_str(), options.target.c_str(), mapPath.c_str());

  ProgressLine line;
  CliImagerCallback callback(line);
  qm::ImagerOptions imagerOptions;
  imagerOptions.retries = options.retries;
  imagerOptions.reverse = options.reverse;
  qm::DiskImager imager(source.device, &job.image, &job.map, mapPath, heading, imagerOptions, &callback);
  const qm::ImagerResult result = imager.Run();
  line.Show(ProgressText(callback.Last()), true);
  line.Finish();

  const qm::ImagerProgress& p = callback.Last();
  std::printf("Rescued %s of %s (%s) into %s; map %s.\n", SizeText(p.rescuedBytes).c_str(),
              SizeText(p.totalBytes).c_str(), Percent(p.rescuedBytes, p.totalBytes).c_str(),
              options.target.c_str(), mapPath.c_str());
  if (p.badBytes) {
    std::printf("Unreadable: %s in %llu areas (zeros in the image).\n", SizeText(p.badBytes).c_str(),
                static_cast<unsigned long long>(p.badAreas));
  }
  LogA(LOG_INFO, "image ended %d: rescued %llu of %llu bytes, %llu bad in %llu areas", static_cast<int>(result),
       static_cast<unsigned long long>(p.rescuedBytes), static_cast<unsigned long long>(p.totalBytes),
       static_cast<unsigned long long>(p.badBytes), static_cast<unsigned long long>(p.badAreas));
  switch (result) {
    case qm::ImagerResult::FINISHED: return EXIT_DONE;
    case qm::ImagerResult::STOPPED:
      std::printf("Stopped. The same command goes on where this run stopped.\n");
      return EXIT_CANCELLED;
    case qm::ImagerResult::WRITE_FAILED:
      std::fprintf(stderr, "quillmark-recover: writing %s failed: %s\n", options.target.c_str(),
                   std::strerror(imager.SystemError()));
      return EXIT_DEVICE_OR_TARGET;
    case qm::ImagerResult::MAP_FAILED:
      std::fprintf(stderr, "quillmark-recover: writing the map %s failed: %s\n", mapPath.c_str(),
                   std::strerror(imager.SystemError()));
      return EXIT_DEVICE_OR_TARGET;
    case qm::ImagerResult::SOURCE_GONE:
      std::fprintf(stderr, "quillmark-recover: %s stopped answering (removed?); the same command goes on later\n",
                   source.name.c_str());
      return EXIT_DEVICE_OR_TARGET;
  }
  return EXIT_DONE;
}
