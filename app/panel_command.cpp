// `horizel panel`: prints the options panel of a volumetric instance as text: the default
// instance of the module's handler, or the first volumetric of a scene with its settings
// applied.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "host/core/load_warnings.h"
#include "host/files/input_files.h"
#include "host/host.h"
#include "host/loader/module_loader.h"
#include "host/loader/volumetric_instance.h"
#include "host/panel/panel_text.h"
#include "host/scene_file/scene_loader.h"

namespace horizel::app {

namespace {

using namespace horizel::host;

int fail(const std::string &message) {
  std::fprintf(stderr, "horizel: %s\n", message.c_str());
  return kUsageStatus;
}

// One host carries the scene, its load warnings and the render time through all three steps. Each
// refusal returns through fail(), before anything is written to standard output.
int runPanel(const std::string &scenePath, const std::string &modulePath) {
  Host host;
  // 1. The scene, when one is given: its first volumetric names the server and settings.
  std::optional<SceneSource> source;
  // Warnings about the images read so far (values made finite), at their keys.
  auto printLoadWarnings = [&] {
    // Warnings without a key, or raised with no scene given, are printed as they are; the others
    // pass through locate() with their key.
    for (const LoadWarning &w : host.part<LoadWarnings>().take()) {
      const std::string text = "warning: " + w.message;
      std::fprintf(stderr, "horizel: %s\n",
                   w.key.empty() || !source ? text.c_str() : source->locate(w.key, text).what());
    }
  };
  try {
    // An empty path means no scene was named: source stays empty, which later selects the default
    // instance.
    if (!scenePath.empty()) {
      if (scenePath == SceneSource::kStandardInputName) {
        source = SceneSource::fromStandardInput();
      } else {
        if (std::string why = fileKindProblem(scenePath); !why.empty())
          return fail(scenePath + ": cannot read the scene file: " + why);
        source = SceneSource::fromFile(scenePath);
      }
      buildScene(host, *source);
    }
  } catch (const SceneFileError &e) {
    return fail(e.what());
  } catch (const SceneError &e) {
    return fail(source->locate(e).what());
  }
  printLoadWarnings();
  // Points into the host's own scene, so the host must outlive its use and the list must not
  // change meanwhile.
  const Volumetric *volumetric =
      host.scene().volumetrics.empty() ? nullptr : &host.scene().volumetrics.front();
  if (source && !volumetric) return fail(source->name() + ": the scene has no volumetric");

  // 2. The module and the instance.
  std::unique_ptr<LoadedModule> module;
  // Declared after the module and the host, so it is destroyed before both on every return.
  std::unique_ptr<VolumetricInstance> instance;
  try {
    module = LoadedModule::open(modulePath);
    instance = std::make_unique<VolumetricInstance>(
        *module, volumetric ? volumetric->server : std::string("Vethra_Horizel"));
    if (volumetric) {
      // The settings must be applied before the panel is asked for below, or it would not show the
      // scene's values. The key prefix names the same first element that front() returned.
      instance->configure(*volumetric, "volumetrics[0]");
      // Printed a second time for the warnings that came up while configuring.
      printLoadWarnings();
      for (const auto &w :
           instance->settingWarnings(*volumetric, "volumetrics[0]", host.scene().render.time))
        std::fprintf(stderr, "horizel: %s\n",
                     source->locate(w.key, "warning: " + w.message).what());
    }
  } catch (const SceneError &e) {
    return fail(source->locate(e).what());
  } catch (const ModuleError &e) {
    return fail(moduleFailure(e.path(), e.what()));
  } catch (const std::exception &e) {
    // Handlers are tried in order, so this general one has to stay last to leave scene and module
    // errors their own wording.
    return fail(e.what());
  }

  // 3. The panel.
  Panel *panel = instance->panel();
  if (!panel) return fail("the server \"" + instance->server() + "\" offers no options panel");
  // Written with fputs, so a percent sign in the panel's text is not taken as a format. Warnings
  // go to standard error and do not mix with it.
  std::fputs(renderPanelText(*panel, host.scene().render.time).c_str(), stdout);
  return 0;
}

}  // namespace

void registerPanelCommand(CLI::App &app, CommandRunner &run) {
  auto *cmd = app.add_subcommand(
      "panel", "Print the options panel of the module's volumetric (or a scene's first one)");
  // Shared ownership keeps the strings the options write into alive after this function returns,
  // since parsing happens later.
  auto scene = std::make_shared<std::string>();
  auto module = std::make_shared<std::string>();
  cmd->add_option("scene", *scene,
                  "Scene file (JSON), '-' for standard input; its first volumetric is shown")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  cmd->add_option(
         "--module", *module,
         "Plug-in module file (default: horizel.p beside the program, or in ../lib/horizel/)")
      ->option_text("FILE")
      ->check(nonEmptyValue());
  // Runs during parsing and only stores the work. The paths are copied into the stored function,
  // while `run` is held by reference and must outlive the parse.
  cmd->callback([&run, scene, module] {
    std::string file = module->empty() ? defaultModulePath() : *module;
    std::string path = *scene;
    run = [path, file] { return runPanel(path, file); };
  });
}

}  // namespace horizel::app
