// quillmark-recover image: the imager with a progress line and Ctrl-C.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/DRConfig.h"
#include "app/Log.h"
#include "app/TextIds.h"
#include "app/WideText.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/ProgressLine.h"
#include "cli/ScanSource.h"
#include "storage/DiskImager.h"
#include "storage/ImagingJob.h"
#include "storage/RescueMapFile.h"

namespace {

using qm::ImagingCheck;

// Names the rescue phase for the progress line; any phase not listed, finished included, reads as
// finished.
std::string PhaseText(char phase) {
  switch (phase) {
    case qm::RESCUE_NON_TRIED: return CliText(qm::text::kCopying);
    case qm::RESCUE_NON_TRIMMED: return CliText(qm::text::kSplittingFailedAreas);
    case qm::RESCUE_BAD_SECTOR: return CliText(qm::text::kRetryingBadSectors);
    default: return CliText(qm::text::kFinished);
  }
}

// A zero whole gives 0.0% instead of dividing by zero; 12.6 MB of 67.1 MB gives 18.8%.
std::string Percent(uint64_t part, uint64_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return text;
}

// "rescued 12.6 MB of 67.1 MB (18.8%), bad 12.3 KB in 3 areas, 24.0 MB/s,
// elapsed 00:00:01, left 00:00:02 (copying)"
std::string ProgressText(const qm::ImagerProgress& p) {
  std::string text = CliText(qm::text::kRescuedOfBadInAreas, {SizeText(p.rescuedBytes), SizeText(p.totalBytes),
                                             Percent(p.rescuedBytes, p.totalBytes), SizeText(p.badBytes),
                                             std::to_string(p.badAreas),
                                             SizeText(static_cast<uint64_t>(p.bytesPerSecond)), ClockText(p.seconds)});
  // The time left is shown only while it is known (not negative) and the imager has not finished.
  if (p.secondsLeft >= 0 && p.phase != qm::RESCUE_FINISHED)
    text += CliText(qm::text::kLeft, {ClockText(p.secondsLeft)});
  return text + " (" + PhaseText(p.phase) + ")";
}

class CliImagerCallback : public qm::IImagerCallback {
public:
  explicit CliImagerCallback(ProgressLine& line) : line_(line) {}
  // Keeps each progress for the summary at the end, and returns -1 once Ctrl-C was pressed so the
  // imager stops.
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
  // The image named together with its map, for the checks that may concern either file.
  const std::string both = CliText(qm::text::kOrItsMap, {image, map});
  // errno is read here for the two cases that report a system error; the other cases ignore it.
  const std::string error = std::strerror(errno);
  switch (check) {
    case ImagingCheck::OK: return {};
    case ImagingCheck::SOURCE_EMPTY: return CliText(qm::text::kIsEmptyNoMedium, {source});
    case ImagingCheck::SAME_PATHS: return CliText(qm::text::kTheImageAndItsMap3454, {image});
    case ImagingCheck::IS_SOURCE: return CliText(qm::text::kIsTheSourceItself, {both, source});
    case ImagingCheck::NO_FOLDER: return CliText(qm::text::kTheFolderOfDoesNot, {both});
    case ImagingCheck::ON_SOURCE_DISK: return CliText(qm::text::kIsOnTheDiskBeing, {both, source});
    case ImagingCheck::NOT_A_FILE: return CliText(qm::text::kExistsAndIsNotA, {both});
    case ImagingCheck::IMAGE_WITHOUT_MAP: return CliText(qm::text::kExistsAndHasNoMap, {image, map});
    case ImagingCheck::MAP_WITHOUT_IMAGE: return CliText(qm::text::kTheMapExistsButIts3460, {map, image});
    case ImagingCheck::MAP_UNREADABLE: return CliText(qm::text::kIsNotAMapfile, {map});
    case ImagingCheck::MAP_OTHER_SIZE: return CliText(qm::text::kTheMapIsOfA, {map, source});
    case ImagingCheck::IMAGE_TOO_LARGE: return CliText(qm::text::kIsLargerThanTheImage, {image, source});
    case ImagingCheck::CANNOT_CREATE: return CliText(qm::text::kCannotCreate, {image, error});
    case ImagingCheck::CANNOT_WRITE_MAP: return CliText(qm::text::kCannotWriteTheMap, {map, error});
  }
  return {};
}

// The command recorded in the map's heading always names the map and the retries explicitly, even
// when they were defaults.
std::string CommandLine(const CliOptions& options, const std::string& map) {
  std::string text = "quillmark-recover image " + options.source + " --to " + options.target + " --map " + map +
                     " --retries " + std::to_string(options.retries);
  return options.reverse ? text + " --reverse" : text;
}

// Local time, for the heading's start time line.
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
  // OpenSource also fills scan inputs, which imaging does not use.
  ScanInputs unused;
  std::string error;
  if (int code = OpenSource(options.source, &source, &unused, &error); code != EXIT_DONE) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return code;
  }
  // Without --map, the map lies beside the image under the name MapPathBeside gives.
  const std::string mapPath = options.mapPath.empty() ? qm::MapPathBeside(options.target) : options.mapPath;
  const CDRConfig& config = GetConfig();
  // These heading lines are handed to both PrepareImaging and the imager along with the map path.
  const std::vector<std::string> heading = {
      "Mapfile. Created by " + WideToUtf8(config.ProductName()) + " " + WideToUtf8(config.VersionText()),
      "Command line: " + CommandLine(options, mapPath), "Start time: " + StartTime()};
  qm::ImagingJob job;
  // Checks the paths and the map before anything is read, and fills job, including whether it goes
  // on from an earlier run.
  const ImagingCheck check = qm::PrepareImaging(source.device, source.path, options.target, mapPath, heading, &job);
  if (check != ImagingCheck::OK) {
    std::fprintf(stderr, "quillmark-recover: %s\n", CheckText(check, source.name, options.target, mapPath).c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  if (job.resumed) {
    // A resumed run first tells how much the map already marks finished out of the whole size.
    std::printf("%s\n", CliText(qm::text::kGoingOnWithFromIts,
                                {options.target, mapPath, SizeText(job.map.BytesWith(qm::RESCUE_FINISHED)),
                                 SizeText(job.map.End())})
                            .c_str());
  }
  LogA(LOG_INFO, "image %s to %s (map %s)", source.path.c_str(), options.target.c_str(), mapPath.c_str());

  ProgressLine line;
  CliImagerCallback callback(line);
  qm::ImagerOptions imagerOptions;
  imagerOptions.retries = options.retries;
  imagerOptions.reverse = options.reverse;
  // The imager writes into the job's image and map and reports progress through the callback.
  qm::DiskImager imager(source.device, &job.image, &job.map, mapPath, heading, imagerOptions, &callback);
  const qm::ImagerResult result = imager.Run();
  // The last progress is shown once more so the line ends on the final figures before it is
  // finished.
  line.Show(ProgressText(callback.Last()), true);
  line.Finish();

  const qm::ImagerProgress& p = callback.Last();
  std::printf("%s\n", CliText(qm::text::kRescuedOfIntoMap, {SizeText(p.rescuedBytes), SizeText(p.totalBytes),
                                             Percent(p.rescuedBytes, p.totalBytes), options.target, mapPath})
                          .c_str());
  // Printed only when some sectors could not be read; those stay zero in the image.
  if (p.badBytes) {
    std::printf(
        "%s\n",
        CliText(qm::text::kUnreadableInAreasZerosIn, {SizeText(p.badBytes), std::to_string(p.badAreas)}).c_str());
  }
  LogA(LOG_INFO, "image ended %d: rescued %llu of %llu bytes, %llu bad in %llu areas", static_cast<int>(result),
       static_cast<unsigned long long>(p.rescuedBytes), static_cast<unsigned long long>(p.totalBytes),
       static_cast<unsigned long long>(p.badBytes), static_cast<unsigned long long>(p.badAreas));
  // Read before the switch for the write and map failures; the other cases ignore it.
  const std::string systemError = std::strerror(imager.SystemError());
  switch (result) {
    // Done only when the whole source was read; zeros standing for
    // unreadable areas make it an incomplete copy.
    case qm::ImagerResult::FINISHED: return p.badBytes ? EXIT_INCOMPLETE : EXIT_DONE;
    // A stop ends with the cancelled exit code, 130.
    case qm::ImagerResult::STOPPED:
      std::printf("%s\n", CliText(qm::text::kStoppedTheSameCommandGoes).c_str());
      return EXIT_CANCELLED;
    case qm::ImagerResult::WRITE_FAILED:
      std::fprintf(stderr, "quillmark-recover: %s\n",
                   CliText(qm::text::kWritingFailed, {options.target, systemError}).c_str());
      return EXIT_DEVICE_OR_TARGET;
    case qm::ImagerResult::MAP_FAILED:
      std::fprintf(stderr, "quillmark-recover: %s\n",
                   CliText(qm::text::kWritingTheMapFailed3451, {mapPath, systemError}).c_str());
      return EXIT_DEVICE_OR_TARGET;
    // A source that stops answering counts as a device error.
    case qm::ImagerResult::SOURCE_GONE:
      std::fprintf(stderr, "quillmark-recover: %s\n",
                   CliText(qm::text::kStoppedAnsweringRemovedTheSame, {source.name}).c_str());
      return EXIT_DEVICE_OR_TARGET;
  }
  // Reached only for a result outside the listed ones.
  return EXIT_DONE;
}
