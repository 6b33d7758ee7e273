#include "gradient/gradient_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gradient/gradient_inputs.h"
#include "host/host.h"
#include "host/textures/texture_store.h"
#include "host/textures/vparm.h"
#include "plane/plane_instance.h"
#include "test_support.h"

extern "C" ModuleDescriptor _mod_descrip;

namespace horizel {
namespace {

// What the module asked of the host's texture service, recorded on the way through.
struct ContextCalls {
  const LWTextureFuncs *real = nullptr;
  std::vector<LWTxtrContextID> created;
  std::vector<std::pair<LWTxtrContextID, LWTxtrParamDesc>> added;
  std::vector<std::string> addedNames;  // the descriptors' names may not outlive the call
  std::vector<LWTxtrContextID> destroyed;
};
ContextCalls *calls = nullptr;

LWTxtrContextID recordContextCreate(LWTxtrParamFuncs funcs) {
  LWTxtrContextID id = calls->real->contextCreate(funcs);
  calls->created.push_back(id);
  return id;
}

void recordContextDestroy(LWTxtrContextID context) {
  calls->destroyed.push_back(context);
  calls->real->contextDestroy(context);
}

void recordContextAddParam(LWTxtrContextID context, LWTxtrParamDesc param) {
  calls->added.emplace_back(context, param);
  calls->addedNames.emplace_back(param.name ? param.name : "");
  calls->real->contextAddParam(context, param);
}

class GradientContext : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = &log;
    ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
    log.real = host.services().lookupAs<const LWTextureFuncs>(LWTEXTUREFUNCS_GLOBAL);
    ASSERT_NE(log.real, nullptr);
    wrapped = *log.real;
    wrapped.contextCreate = recordContextCreate;
    wrapped.contextAddParam = recordContextAddParam;
    wrapped.contextDestroy = recordContextDestroy;
    host.services().add(LWTEXTUREFUNCS_GLOBAL, &wrapped);
    // The context outlives the hosts of earlier tests; start from none for this host.
    forgetGradientInputContext();
  }
  void TearDown() override {
    for (LWInstance plane : planes) records.inst.destroy(plane);
    // Later tests must not be handed a context of this host once it is gone.
    forgetGradientInputContext();
    calls = nullptr;
  }

  host::Host host;
  test::HandlerRecords records;
  ContextCalls log;
  LWTextureFuncs wrapped{};
  std::vector<LWInstance> planes;
};

TEST_F(GradientContext, CreatedOnceWithTheInputsInTableOrder) {
  const LWVParmFuncs *vp = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
  ASSERT_NE(vp, nullptr);
  for (int i = 0; i < 3; ++i) {
    LWError error = nullptr;
    planes.push_back(records.inst.create(nullptr, nullptr, &error));
    ASSERT_NE(planes.back(), nullptr) << "plane " << i;
  }

  ASSERT_EQ(log.created.size(), 1u) << "one context for every channel of every plane";
  const LWTxtrContextID context = log.created[0];
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(getGradientInputContext(), context) << "asking again makes no second context";
  EXPECT_EQ(log.created.size(), 1u);

  // Every input went to that context, once, in the table's order and with its fields.
  ASSERT_EQ(log.added.size(), size_t(kGradientInputCount));
  const LWTxtrParamDesc *table = gradientInputTable();
  for (int i = 0; i < kGradientInputCount; ++i) {
    const LWTxtrParamDesc &sent = log.added[i].second;
    EXPECT_EQ(log.added[i].first, context) << "input " << i + 1;
    EXPECT_EQ(log.addedNames[i], table[i].name) << "input " << i + 1;
    EXPECT_EQ(sent.start, table[i].start) << "input " << i + 1;
    EXPECT_EQ(sent.end, table[i].end) << "input " << i + 1;
    EXPECT_EQ(sent.type, table[i].type) << "input " << i + 1;
    EXPECT_EQ(sent.flags, table[i].flags) << "input " << i + 1;
    EXPECT_EQ(sent.itemType, table[i].itemType) << "input " << i + 1;
    EXPECT_EQ(sent.itemID, nullptr) << "input " << i + 1;
  }
  EXPECT_EQ(log.addedNames.front(), "Bump");
  EXPECT_EQ(log.addedNames.back(), "Half Occlusion (Very High)");

  // The host's own store numbers the inputs from 1 in that order.
  host::TextureContext *stored = host::fromId(context);
  ASSERT_TRUE(host::textureStore().hasContext(stored));
  ASSERT_EQ(stored->inputCount(), kGradientInputCount);
  for (int number = 1; number <= kGradientInputCount; ++number)
    EXPECT_EQ(stored->find(table[number - 1].name), number);

  // Every texturable channel of every plane offers the inputs; the refraction index has none.
  for (size_t p = 0; p < planes.size(); ++p) {
    auto *plane = static_cast<PlaneInstance *>(planes[p]);
    for (SurfaceChannel *channel :
         {plane->color, plane->Kl, plane->Kd, plane->Ks, plane->gloss, plane->Kr, plane->Kt,
          plane->c_spec, plane->c_tran, plane->bump}) {
      ASSERT_NE(channel, nullptr) << "plane " << p;
      vp->setState(channel->parameter(), LWVPSF_TEX);
      host::Texture *texture = host::fromId(channel->parameter())->texture();
      ASSERT_NE(texture, nullptr) << "plane " << p;
      EXPECT_EQ(texture->context(), stored) << "plane " << p << ", channel " << texture->name();
    }
  }
}

// The context holds three callbacks into the module: the host must be given it back before
// the module can be unloaded, when the last plane goes or else at shutdown.
TEST_F(GradientContext, HandedBackWhenTheLastPlaneGoes) {
  for (int i = 0; i < 2; ++i) {
    LWError error = nullptr;
    planes.push_back(records.inst.create(nullptr, nullptr, &error));
    ASSERT_NE(planes.back(), nullptr);
  }
  ASSERT_EQ(log.created.size(), 1u);
  host::TextureContext *stored = host::fromId(log.created[0]);
  ASSERT_TRUE(host::textureStore().hasContext(stored));

  records.inst.destroy(planes.back());
  planes.pop_back();
  EXPECT_TRUE(log.destroyed.empty()) << "a plane still uses the context";
  EXPECT_TRUE(host::textureStore().hasContext(stored));

  records.inst.destroy(planes.back());
  planes.pop_back();
  ASSERT_EQ(log.destroyed.size(), 1u);
  EXPECT_EQ(log.destroyed[0], log.created[0]);
  EXPECT_EQ(host::textureStore().contextCount(), 0u);

  // A plane made afterwards gets a context of its own again.
  LWError error = nullptr;
  planes.push_back(records.inst.create(nullptr, nullptr, &error));
  ASSERT_NE(planes.back(), nullptr);
  ASSERT_EQ(log.created.size(), 2u);
  EXPECT_TRUE(host::textureStore().hasContext(host::fromId(log.created[1])));
}

TEST_F(GradientContext, HandedBackAtShutdownWhileAPlaneIsLeft) {
  LWError error = nullptr;
  planes.push_back(records.inst.create(nullptr, nullptr, &error));
  ASSERT_NE(planes.back(), nullptr);
  ASSERT_EQ(log.created.size(), 1u);

  void *token = _mod_descrip.startup();
  _mod_descrip.shutdown(token);
  ASSERT_EQ(log.destroyed.size(), 1u);
  EXPECT_EQ(log.destroyed[0], log.created[0]);
  EXPECT_EQ(host::textureStore().contextCount(), 0u);
  // The plane left over still goes without asking the host for the context again.
  records.inst.destroy(planes.back());
  planes.pop_back();
  EXPECT_EQ(log.destroyed.size(), 1u);
}

}  // namespace
}  // namespace horizel
