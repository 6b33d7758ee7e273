/*
 * These tests drive LoadedModule through opening, activating and closing plug-in files, and check
 * how each refusal is worded. Damaged inputs are made by patching bytes in a copy of the real
 * module and writing it to a temporary folder; the other cases use fixture libraries built for the
 * purpose. The fixture keeps counters and the last arguments it received in its own memory, which
 * a test reads through a separate dlopen handle. Because that memory is shared by every load in
 * the process, counters are compared with a value taken earlier, not with fixed numbers.
 */
#include "host/loader/module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "host/host.h"
#include "lwvolume.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

// The state record of tests/fixtures/fixture_module.c.
struct FixtureState {
  // The pointer to this record comes from dlsym through an unchecked cast, so the order and types
  // of the fields must match the C fixture exactly.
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
  // A failed dlopen is not reported here: handle_ stays null, state() then returns null, and the
  // test stops at its ASSERT_NE.
  FixtureHandle() : handle_(dlopen(HORIZEL_FIXTURE_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
  ~FixtureHandle() {
    if (handle_) dlclose(handle_);
  }
  // The record lives inside the library, so the returned pointer is valid only while the library
  // stays loaded.
  FixtureState *state() const {
    if (!handle_) return nullptr;
    auto get = reinterpret_cast<FixtureState *(*)()>(dlsym(handle_, "fixture_state"));
    return get ? get() : nullptr;
  }

 private:
  void *handle_;
};

// Module files written for a test into a folder of its own.
class LoadedModuleFile : public test::TemporaryFolderTest {};

// Copies of the plane's module, damaged or made out to be for another machine: each is
// refused before the dynamic loader maps it (a file cut short would kill the program there).
TEST_F(LoadedModuleFile, ChecksTheModuleFileBeforeLoadingIt) {
  const std::string module = test::fileBytes(HORIZEL_MODULE_PATH);
  // The headers are copied out with memcpy because the bytes of a string need not be aligned for
  // an ELF structure.
  ElfW(Ehdr) header{};
  ASSERT_GT(module.size(), sizeof header);
  std::memcpy(&header, module.data(), sizeof header);
  ASSERT_GT(header.e_phnum, 0);
  std::vector<ElfW(Phdr)> program(header.e_phnum);
  std::memcpy(program.data(), module.data() + header.e_phoff, program.size() * sizeof program[0]);
  // loadEnd becomes the end of the furthest loaded segment in the file. Segments at offset 0 with
  // 500 bytes and at 4096 with 200 bytes give 4296. It uses p_filesz, not p_memsz, since
  // zero-filled memory takes no room in the file.
  uint64_t loadEnd = 0;
  size_t firstLoad = program.size();
  for (size_t i = 0; i < program.size(); ++i)
    if (program[i].p_type == PT_LOAD) {
      loadEnd = std::max<uint64_t>(loadEnd, program[i].p_offset + program[i].p_filesz);
      firstLoad = std::min(firstLoad, i);
    }
  // Without a loaded segment firstLoad would still equal program.size(), and loadOffset below
  // would point past the program headers.
  ASSERT_LT(firstLoad, program.size());
  // Another machine than this one's.
  const uint16_t foreign = header.e_machine == EM_RISCV ? EM_AARCH64 : EM_RISCV;
  const std::string foreignName = foreign == EM_RISCV ? "RISC-V" : "AArch64";

  // Overwrites bytes in a fresh copy, leaving module intact for the next case. The range is not
  // checked, so at + length must lie within the file.
  auto with = [&](size_t at, const void *bytes, size_t length) {
    std::string copy = module;
    std::memcpy(copy.data() + at, bytes, length);
    return copy;
  };
  const uint16_t executable = ET_EXEC;
  const unsigned char bits32 = ELFCLASS32, bigEndian = ELFDATA2MSB;
  // 2^62 lies beyond the end of the file, yet adding a table or segment size to it does not wrap
  // around 64 bits, so the reported end stays huge.
  const uint64_t far = uint64_t(1) << 62;
  const size_t phoff = offsetof(ElfW(Ehdr), e_phoff), shoff = offsetof(ElfW(Ehdr), e_shoff);
  // File offset of p_offset in the first loaded segment's header. With 64-bit headers, a table at
  // 64 and firstLoad 2, this is 64 + 2 * 56 + 8 = 184.
  const size_t loadOffset =
      header.e_phoff + firstLoad * sizeof(ElfW(Phdr)) + offsetof(ElfW(Phdr), p_offset);
  struct Case {
    std::string name, bytes, says;
  };
  // The cuts sit at different depths: 40 bytes hold the ELF magic but not the whole 64-byte
  // header, while cut_segment.p lacks just the last byte of the loaded data. EI_CLASS and EI_DATA
  // serve directly as offsets because e_ident starts the file.
  const Case cases[] = {
      {"cut4096.p", module.substr(0, 4096), "the file is cut short or damaged"},
      {"cut40.p", module.substr(0, 40), "the ELF header reach to byte"},
      {"empty.p", "", "not an ELF file"},
      {"cut_segment.p", module.substr(0, size_t(loadEnd) - 1),
       "the file is cut short or damaged (its "},
      {"far_segment.p", with(loadOffset, &far, sizeof far), "(its loaded segments reach to byte "},
      {"far_program_headers.p", with(phoff, &far, sizeof far),
       "(the program headers reach to byte "},
      {"far_section_headers.p", with(shoff, &far, sizeof far),
       "(the section headers reach to byte "},
      {"foreign.p", with(offsetof(ElfW(Ehdr), e_machine), &foreign, sizeof foreign),
       "built for another architecture (" + foreignName +
           ", 64-bit little-endian; this program is "},
      {"class32.p", with(EI_CLASS, &bits32, 1), "built for another architecture ("},
      {"big_endian.p", with(EI_DATA, &bigEndian, 1), "big-endian; this program is "},
      {"executable.p", with(offsetof(ElfW(Ehdr), e_type), &executable, sizeof executable),
       "ELF file of type 2, not a shared object"},
  };
  for (const Case &c : cases) {
    const std::string path = writeFile(c.name, c.bytes);
    try {
      LoadedModule::open(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const ModuleError &e) {
      EXPECT_EQ(e.path(), path);
      std::string message = e.what();
      // Searching backwards from position 0 can match only there, so this checks that the message
      // starts with the path.
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
  }
  // A device is not a file; the sound copy loads.
  EXPECT_THROW(LoadedModule::open("/dev/null"), ModuleError);
  // The control case: the same bytes written unpatched must load, so the refusals above come from
  // the damage and not from copying the file.
  const std::string sound = writeFile("sound.p", module);
  EXPECT_NO_THROW(LoadedModule::open(sound));
}

TEST_F(LoadedModuleFile, RejectsBrokenFiles) {
  const std::string textFile =
      writeFile("not_a_module.p", "This is a text file, not a plug-in module.\n");
  struct Case {
    std::string path;
    std::string says;  // part of the message after the file name
  };
  const Case cases[] = {
      {"/nonexistent/dir/missing.p", "no such file"},
      {textFile, "not a loadable shared library"},
      {dir_.string(), "is a directory"},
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
}

TEST(LoadedModule, BrokenDescriptorRunsNoStartup) {
  // The sync word is checked before startup, so a rejected module never starts.
  void *handle = dlopen(HORIZEL_FIXTURE_BAD_SYNC, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  auto get = reinterpret_cast<FixtureState *(*)()>(dlsym(handle, "fixture_state"));
  ASSERT_NE(get, nullptr);
  // The test's own handle keeps the library mapped through the failed open, so the counter is not
  // reset and can still be read.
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
  // A server is found only when both class and name match, and the result is the table's own
  // entry, not a copy.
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
    // Cleared while the module is open, so a non-null token after the scope can only have been
    // stored by the shutdown.
    state->shutdownToken = nullptr;
  }
  EXPECT_EQ(state->shutdowns, shutdowns + 1);
  // The fixture's startup returns the address of its `token` variable.
  EXPECT_NE(state->shutdownToken, nullptr);
  // The token points into the library, so reading it relies on fixture still holding the library
  // open.
  EXPECT_EQ(*static_cast<int *>(state->shutdownToken), 7);
}

TEST(LoadedModule, ActivationGetsHostServicesAndRecord) {
  FixtureHandle fixture;
  FixtureState *state = fixture.state();
  ASSERT_NE(state, nullptr);
  // Declared before the module, so the host is destroyed after it.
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
  // Versions 3 and 5 lie on either side of the accepted 4. tryActivate hands back the result code,
  // while activate turns the same code into an ActivationError.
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
    // Even tryActivate throws here, unlike for a refused version. ActivationError is caught first,
    // so that it fails the test instead of passing as a ModuleError.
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
  // Equal addresses show that both loads refer to a single mapping of the library.
  EXPECT_EQ(&first->descriptor(), &second->descriptor());
  first.reset();
  EXPECT_EQ(state->shutdowns, shutdowns + 1);
  // Releasing the first load must not unmap the library under the second, whose server table still
  // has to be readable.
  EXPECT_EQ(second->servers().size(), 2u);
  second.reset();
  EXPECT_EQ(state->shutdowns, shutdowns + 2);
}

}  // namespace
}  // namespace horizel::host
