#include "host/loader/module_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "lwvolume.h"

namespace horizel::host {
namespace {

// The state record of tests/fixtures/fixture_module.c.
struct FixtureState {
  int startups;
  int shutdowns;
  void *shutdownToken;
  int activations;
  int lastVersion;
  void *lastLocal;
  void *lastServerData;
  void *itemInfo;
};

// Keeps the fixture module loaded for a test, so its counters survive the loader's own
// dlclose and can be compared before and after.
class FixtureHandle {
 public:
  FixtureHandle() : handle_(dlopen(HORIZEL_FIXTURE_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
  ~FixtureHandle() {
    if (handle_) dlclose(handle_);
  }
  FixtureState *state() const {
    if (!handle_) return nullptr;
    auto get = reinterpret_cast<FixtureState *(*)()>(dlsym(handle_, "fixture_state"));
    return get ? get() : nullptr;
  }

 private:
  void *handle_;
};

std::string writeTextFile() {
  auto path = std::filesystem::temp_directory_path() / "horizel_loader_test_not_a_module.p";
  std::ofstream(path) << "This is a text file, not a plug-in module.\n";
  return path.string();
}

TEST(LoadedModule, RejectsBrokenFiles) {
  const std::string textFile = writeTextFile();
  struct Case {
    std::string path;
    std::string says;  // part of the message after the file name
  };
  const Case cases[] = {
      {"/nonexistent/dir/missing.p", "no such file"},
      {textFile, "not a loadable shared library"},
      {std::filesystem::temp_directory_path().string(), "is a directory"},
      {HORIZEL_FIXTURE_NO_DESCRIPTOR, "does not export _mod_descrip"},
      {HORIZEL_FIXTURE_BAD_SYNC, "sync word 0x19941204, expected 0x04121994"},
      {HORIZEL_FIXTURE_BAD_VERSION, "layout version 2, expected 3"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    try {
      LoadedModule::open(c.path);
      ADD_FAILURE() << "case " << i << ": " << c.path << " loaded";
    } catch (const ModuleError &e) {
      EXPECT_EQ(e.path(), c.path) << "case " << i;
      std::string message = e.what();
      EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << "case " << i << ": " << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << "case " << i << ": " << message;
    }
  }
  std::filesystem::remove(textFile);
}

TEST(LoadedModule, BrokenDescriptorRunsNoStartup) {
  // The sync word is checked before startup, so a rejected module never starts.
  void *handle = dlopen(HORIZEL_FIXTURE_BAD_SYNC, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  auto get = reinterpret_cast<FixtureState *(*)()>(dlsym(handle, "fixture_state"));
  ASSERT_NE(get, nullptr);
  int before = get()->startups;
  EXPECT_THROW(LoadedModule::open(HORIZEL_FIXTURE_BAD_SYNC), ModuleError);
  EXPECT_EQ(get()->startups, before);
  dlclose(handle);
}

TEST(LoadedModule, ReadsDescriptorAndServerTable) {
  auto module = LoadedModule::open(HORIZEL_FIXTURE_MODULE);
  EXPECT_EQ(module->descriptor().sysSync, MOD_SYSSYNC);
  EXPECT_EQ(module->descriptor().sysVersion, MOD_SYSVER);
  EXPECT_EQ(module->descriptor().sysMachine, MOD_MACHINE);
  ASSERT_EQ(module->servers().size(), 2u);
  EXPECT_STREQ(module->servers()[0]->className, LWVOLUMETRIC_HCLASS);
  EXPECT_STREQ(module->servers()[1]->className, LWVOLUMETRIC_ICLASS);
  EXPECT_EQ(module->findServer(LWVOLUMETRIC_ICLASS, "Fixture_Plane"), module->servers()[1]);
  EXPECT_EQ(module->findServer(LWVOLUMETRIC_ICLASS, "Other"), nullptr);
  EXPECT_EQ(module->findServer("Other", "Fixture_Plane"), nullptr);
}

TEST(LoadedModule, StartupThenShutdownWithItsToken) {
  FixtureHandle fixture;
  FixtureState *state = fixture.state();
  ASSERT_NE(state, nullptr);
  int startups = state->startups, shutdowns = state->shutdowns;
  {
    auto module = LoadedModule::open(HORIZEL_FIXTURE_MODULE);
    EXPECT_EQ(state->startups, startups + 1);
    EXPECT_EQ(state->shutdowns, shutdowns);
    state->shutdownToken = nullptr;
  }
  EXPECT_EQ(state->shutdowns, shutdowns + 1);
  // The fixture's startup returns the address of its `token` variable.
  EXPECT_NE(state->shutdownToken, nullptr);
  EXPECT_EQ(*static_cast<int *>(state->shutdownToken), 7);
}

TEST(LoadedModule, ActivationGetsHostServicesAndRecord) {
  FixtureHandle fixture;
  FixtureState *state = fixture.state();
  ASSERT_NE(state, nullptr);
  Host host;
  auto module = LoadedModule::open(HORIZEL_FIXTURE_MODULE);
  LWVolumetricHandler handler{};
  int serverData = 0;
  module->activate(LWVOLUMETRIC_HCLASS, "Fixture_Plane", 4, &handler, &serverData);
  EXPECT_EQ(state->lastVersion, 4);
  EXPECT_EQ(state->lastLocal, &handler);
  EXPECT_EQ(state->lastServerData, &serverData);
  // The module reached the current host's registry through the GlobalFunc it was given.
  EXPECT_EQ(state->itemInfo, host.services().lookup("LW Item Info 3"));
  EXPECT_NE(state->itemInfo, nullptr);
}

TEST(LoadedModule, ActivationFailures) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_FIXTURE_MODULE);
  LWVolumetricHandler handler{};
  EXPECT_EQ(module->tryActivate(LWVOLUMETRIC_HCLASS, "Fixture_Plane", 3, &handler),
            AFUNC_BADVERSION);
  try {
    module->activate(LWVOLUMETRIC_HCLASS, "Fixture_Plane", 5, &handler);
    ADD_FAILURE() << "activation with version 5 succeeded";
  } catch (const ActivationError &e) {
    EXPECT_EQ(e.result(), AFUNC_BADVERSION);
    EXPECT_NE(std::string(e.what()).find(HORIZEL_FIXTURE_MODULE), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("AFUNC_BADVERSION"), std::string::npos) << e.what();
  }
  try {
    module->tryActivate(LWVOLUMETRIC_HCLASS, "Missing_Server", 4, &handler);
    ADD_FAILURE() << "activation of a missing server succeeded";
  } catch (const ActivationError &) {
    ADD_FAILURE() << "a missing server is not a failed activation";
  } catch (const ModuleError &e) {
    std::string message = e.what();
    EXPECT_NE(message.find("no server \"Missing_Server\" of class \"VolumetricHandler\""),
              std::string::npos)
        << message;
  }
}

TEST(LoadedModule, SameFileTwice) {
  // Both loads share one library; each keeps its own startup token and shuts down once.
  FixtureHandle fixture;
  FixtureState *state = fixture.state();
  ASSERT_NE(state, nullptr);
  int shutdowns = state->shutdowns;
  auto first = LoadedModule::open(HORIZEL_FIXTURE_MODULE);
  auto second = LoadedModule::open(HORIZEL_FIXTURE_MODULE);
  EXPECT_EQ(&first->descriptor(), &second->descriptor());
  first.reset();
  EXPECT_EQ(state->shutdowns, shutdowns + 1);
  EXPECT_EQ(second->servers().size(), 2u);
  second.reset();
  EXPECT_EQ(state->shutdowns, shutdowns + 2);
}

}  // namespace
}  // namespace horizel::host
