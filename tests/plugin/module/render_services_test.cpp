// The services of a render with several planes: asked for by every plane's render, as the host
// has always seen, found by the first plane and kept until the last plane's render ends.
#include "module/render_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/host_services.h"
#include "host/host.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;

void ignoreReport(void *, const HzPassSample *) {}

class RenderServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::activateHandler(records, test::recordingGlobal), AFUNC_OK);
    host.services().add(HZPASSES_GLOBAL, &passes);
    host.services().add(HZENVIRONMENT_GLOBAL, &environment);
    plain = create();
    catcher = create();
    catcher->shadow_catcher = 1;
    test::recordedLookups().clear();
  }
  void TearDown() override {
    records.inst.destroy(plain);
    records.inst.destroy(catcher);
    test::activateHandler(records);  // the plain lookup again, for other tests
  }
  PlaneInstance *create() {
    LWError error = nullptr;
    return static_cast<PlaneInstance *>(records.inst.create(nullptr, nullptr, &error));
  }
  // The names looked up since the last call.
  std::vector<std::string> asked() {
    std::vector<std::string> names;
    for (const test::LookupRecord &r : test::recordedLookups()) names.push_back(r.name);
    test::recordedLookups().clear();
    return names;
  }

  Host host;
  test::HandlerRecords records;
  HzPassesFuncs passes{HZPASS_DEPTH, ignoreReport};
  HzPassesFuncs otherPasses{HZPASS_NORMAL, ignoreReport};
  HzEnvironmentFuncs environment{};
  PlaneInstance *plain = nullptr, *catcher = nullptr;
};

TEST_F(RenderServices, PlanesRenderingTogetherKeepTheServicesUntilTheLastEnds) {
  const std::vector<std::string> passesOnly = {HZPASSES_GLOBAL};
  // A catcher also asks for the ground's indirect light.
  const std::vector<std::string> passesAndEnvironment = {HZPASSES_GLOBAL, HZENVIRONMENT_GLOBAL,
                                                         HZGROUNDLIGHT_GLOBAL};
  ASSERT_EQ(records.rend.init(plain, 0), nullptr);
  EXPECT_EQ(asked(), passesOnly) << "a plain plane without the shadow pass";
  EXPECT_EQ(hostServices.passes, &passes);
  EXPECT_EQ(hostServices.environment, nullptr);

  // The host answers the second plane otherwise: the render keeps what its first plane found.
  host.services().add(HZPASSES_GLOBAL, &otherPasses);
  ASSERT_EQ(records.rend.init(catcher, 0), nullptr);
  EXPECT_EQ(asked(), passesAndEnvironment) << "a catcher";
  EXPECT_EQ(hostServices.passes, &passes);
  EXPECT_EQ(hostServices.environment, &environment) << "the first plane to ask finds it";

  records.rend.cleanup(plain);
  EXPECT_EQ(hostServices.passes, &passes) << "the catcher is still rendering";
  EXPECT_EQ(hostServices.environment, &environment);
  records.rend.cleanup(catcher);
  EXPECT_EQ(hostServices.passes, nullptr);
  EXPECT_EQ(hostServices.environment, nullptr);

  // The next render starts afresh, with what the host offers now.
  ASSERT_EQ(records.rend.init(catcher, 0), nullptr);
  EXPECT_EQ(asked(), passesAndEnvironment);
  EXPECT_EQ(hostServices.passes, &otherPasses);
  records.rend.cleanup(catcher);
  EXPECT_TRUE(asked().empty()) << "the end of a render asks for nothing";
}

TEST_F(RenderServices, PlanesBeginningTwiceOrDestroyedWhileRenderingEndTheRender) {
  ASSERT_EQ(records.rend.init(catcher, 0), nullptr);
  ASSERT_EQ(records.rend.init(catcher, 0), nullptr);  // again, without an end between
  ASSERT_EQ(records.rend.init(plain, 0), nullptr);
  records.rend.cleanup(catcher);
  EXPECT_EQ(hostServices.passes, &passes) << "the plain plane is still rendering";
  records.inst.destroy(plain);
  plain = nullptr;
  EXPECT_EQ(hostServices.passes, nullptr) << "its destruction ended its render";
  EXPECT_EQ(hostServices.environment, nullptr);
  plain = create();
}

TEST_F(RenderServices, AHostWithoutThemAnswersTheSameQuestionsWithNothing) {
  host.services().withhold(HZPASSES_GLOBAL);
  host.services().withhold(HZENVIRONMENT_GLOBAL);
  ASSERT_EQ(records.rend.init(plain, 0), nullptr);
  ASSERT_EQ(records.rend.init(catcher, 0), nullptr);
  EXPECT_EQ(asked(), (std::vector<std::string>{HZPASSES_GLOBAL, HZPASSES_GLOBAL,
                                               HZENVIRONMENT_GLOBAL, HZGROUNDLIGHT_GLOBAL}));
  EXPECT_EQ(hostServices.passes, nullptr);
  EXPECT_EQ(hostServices.environment, nullptr);
  // Offered later in the same render, it stays unseen: planes rendering keep what they found.
  host.services().restore(HZENVIRONMENT_GLOBAL);
  PlaneInstance *second = create();
  second->ground_projection = 1;
  ASSERT_EQ(records.rend.init(second, 0), nullptr);
  EXPECT_EQ(hostServices.environment, nullptr);
  records.rend.cleanup(second);
  records.inst.destroy(second);
  records.rend.cleanup(plain);
  records.rend.cleanup(catcher);
}

}  // namespace
}  // namespace horizel
