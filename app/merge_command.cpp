// `horizel merge`: puts pieces of a frame, rendered apart, back together into the whole frame.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "host/files/file_clashes.h"
#include "host/pictures/image_output.h"
#include "host/pictures/picture_values.h"
#include "host/pictures/piece_assembly.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

struct MergeArgs {
  std::vector<std::string> pieces;
  std::string output;
  bool quiet = false;
};

// Exit statuses: pieces that do not make a frame are the user's to fix; files that cannot
// be read or written are the system's.
constexpr int kBadPieces = 2, kFileFailure = 1;

int report(int status, const std::string &message) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return status;
}

// Empty when `output` is none of the pieces (after links), else the message.
std::string clashOf(const MergeArgs &args, const std::string &output) {
  try {
    FileClashes clashes;
    for (const std::string &piece : args.pieces) clashes.addInput(piece, "the piece " + piece);
    clashes.addOutput(output, "the output");
  } catch (const FileClashError &e) {
    return e.what();
  }
  return {};
}

// 1. The pieces' layouts, from their headers: whether they make one frame is known before
// the frame's memory is taken. 0, or the exit status after saying why not.
int assembleLayouts(const MergeArgs &args, PieceAssembly &assembly, Picture &frame) {
  for (const std::string &path : args.pieces) {
    PictureLayout layout;
    try {
      layout = readPictureLayout(path);
    } catch (const std::runtime_error &e) {
      return report(kFileFailure, e.what());
    }
    try {
      assembly.add(layout, path);
    } catch (const PieceError &e) {
      return report(kBadPieces, e.what());
    }
  }
  try {
    frame = assembly.frame();
  } catch (const PieceError &e) {
    return report(kBadPieces, e.what());
  }
  if (!frame.passes.empty() && !pictureFormatHoldsPieces(args.output))
    return report(kBadPieces, args.output +
                                  ": the pieces carry render passes, which only an "
                                  ".exr output holds");
  return 0;
}

// 2. Their pixels. A piece holding NaN or infinite values is a broken render: it is refused,
// so that it is rendered again, rather than passed on or changed.
int placePieces(const MergeArgs &args, const PieceAssembly &assembly, Picture &frame) {
  for (const std::string &path : args.pieces) {
    Picture piece;
    try {
      piece = readPicture(path);
    } catch (const std::runtime_error &e) {
      return report(kFileFailure, e.what());
    }
    uint64_t bad = countNonFinite(piece.pixels) + countNonFinite(piece.alpha);
    for (const PassChannel &pass : piece.passes) bad += countNonFinite(pass.values);
    if (bad)
      return report(kBadPieces, path + " holds " + std::to_string(bad) + " value" +
                                    (bad == 1 ? " that is" : "s that are") +
                                    " not finite numbers (NaN or infinite)");
    try {
      assembly.place(piece, path, frame);
    } catch (const PieceError &e) {
      return report(kFileFailure, e.what());
    }
  }
  return 0;
}

// 3. A name with '#'s takes the pieces' frame number, and is checked as the plain name was.
int numberedOutput(const MergeArgs &args, const Picture &frame, std::string &output) {
  if (!frame.frame)
    return report(kBadPieces,
                  output + ": '#' stands for the frame number, but the pieces " + "carry none");
  output = numberedPath(output, *frame.frame);
  try {
    checkOutputPath(output);
  } catch (const OutputPathError &e) {
    return report(kBadPieces, e.what());
  }
  if (std::string why = clashOf(args, output); !why.empty()) return report(kBadPieces, why);
  return 0;
}

int runMerge(const MergeArgs &args) {
  if (args.pieces.empty())
    return report(kBadPieces, "no pieces given (\"horizel merge PIECE.exr... -o OUT\")");
  if (args.output.empty())
    return report(kBadPieces, "-o (or --output) is needed: the file of the whole frame");
  try {
    checkOutputPath(args.output);
  } catch (const OutputPathError &e) {
    return report(kBadPieces, e.what());
  }
  // Without '#' the output is known: no piece is read when it is one of them.
  const bool numbered = hasFrameNumberPattern(args.output);
  if (!numbered)
    if (std::string why = clashOf(args, args.output); !why.empty()) return report(kBadPieces, why);
  PieceAssembly assembly;
  Picture frame;
  if (int status = assembleLayouts(args, assembly, frame)) return status;
  if (int status = placePieces(args, assembly, frame)) return status;
  std::string output = args.output;
  if (numbered)
    if (int status = numberedOutput(args, frame, output)) return status;
  try {
    writePicture(frame, output);
  } catch (const std::runtime_error &e) {
    return report(kFileFailure, e.what());
  }
  if (!args.quiet)
    std::printf("%zu piece%s -> %dx%d%s -> %s\n", args.pieces.size(),
                args.pieces.size() == 1 ? "" : "s", frame.width, frame.height,
                frame.frame ? (", frame " + std::to_string(*frame.frame)).c_str() : "",
                output.c_str());
  return 0;
}

}  // namespace

void registerMergeCommand(CLI::App &app, CommandRunner &run) {
  auto args = std::make_shared<MergeArgs>();
  auto *cmd = app.add_subcommand(
      "merge", "Put pieces of a frame (EXR files from render --tile or --pixel-bounds) together");
  cmd->add_option("pieces", args->pieces, "The pieces, each an .exr file")
      ->option_text("FILE...")
      ->check(nonEmptyValue());
  cmd->add_option("-o,--output", args->output,
                  "The whole frame: .png, .exr or .pfm; '#'s stand for the frame number (required)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_flag("-q,--quiet", args->quiet, "No summary");
  cmd->callback([&run, args] { run = [args] { return runMerge(*args); }; });
}

}  // namespace horizel::app
