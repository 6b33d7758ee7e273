// Panels that servers describe through the "LWXPanel" service: what the host records of a
// description (controls, data descriptions, layout hints, callbacks, the instance viewed)
// and the calls it makes through them. Scene files set panels through
// settings/panel_settings.h; panel_text.h prints them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/host_part.h"
#include "hzxpanel.h"
#include "lwxpanel.h"

namespace horizel::host {

struct PanelControl {
  uint32_t id = 0;
  std::string label;        // shown beside the control
  std::string controlType;  // "distance", "percent-env", "iBoolean", ...
  std::string dataName;     // from the data description; empty until described
  std::string dataType;     // "distance", "integer", "color-env", ...
  bool described = false;
};

// What a blur samples hint (HZXPH_BLURSAMPLES) says of a control that counts a blur's
// samples per side.
struct PanelBlurSamples {
  uint32_t blur = 0;  // the control whose value, other than 0, puts the count to use
  std::string rays;   // what the rays trace, for messages ("reflection")
  long costly = 0;    // counts above this make a render take very long
};

// A group of controls (or of further groups) made by a group hint, in hint order.
struct PanelGroup {
  uint32_t id = 0;
  std::vector<uint32_t> members;
};

class Panel {
 public:
  Panel(int type, const LWXPanelControl *controls);

  int type() const { return type_; }
  const std::vector<PanelControl> &controls() const { return controls_; }
  const PanelControl *control(uint32_t id) const;
  const PanelControl *controlByName(const std::string &dataName) const;

  // Layout recorded from the hints.
  const std::string &title() const { return title_; }
  std::string labelOf(uint32_t id) const;  // a label hint's text, or empty
  const std::vector<PanelGroup> &groups() const { return groups_; }
  const PanelGroup *group(uint32_t id) const;
  const std::vector<uint32_t> &pages() const { return pages_; }
  // Limits in the units of the stored value, when given.
  const long *minimum(uint32_t id) const;
  const long *maximum(uint32_t id) const;
  // The control that enables `id`, or 0 when none does.
  uint32_t enabler(uint32_t id) const;
  // What the hints say of `id` as a blur's samples per side, or null.
  const PanelBlurSamples *blurSamples(uint32_t id) const;
  // What the values of `id` mean, from 0 (HZXPH_VALUENAMES), or null.
  const std::vector<std::string> *valueNames(uint32_t id) const;

  // What the service functions record.
  void describe(const LWXPanelDataDesc *data, LWXPanelGetFunc *get, LWXPanelSetFunc *set);
  // Reads a hint list up to LWXPH_END; an unknown tag ends it (its length is unknown).
  void hint(const LWXPanelHint *hints);
  void viewInstance(void *instance) { viewed_ = instance; }
  void setData(uint32_t id, void *data) { data_[id] = data; }
  void *data(uint32_t id) const;

  // The instance the callbacks receive: the data of ID 0 when set, else the viewed one.
  void *instance() const;
  // Through the server's get callback: the location of the value (the LWVParmID for the
  // "-env" types), or null.
  void *value(uint32_t id) const;
  // Through the server's set callback; false when it refuses the ID or there is none.
  bool setValue(uint32_t id, void *value);
  // False while the enabling control of `id` holds zero.
  bool enabled(uint32_t id) const;

 private:
  int type_;
  std::vector<PanelControl> controls_;
  std::string title_;
  std::map<uint32_t, std::string> labels_;
  std::vector<PanelGroup> groups_;
  std::vector<uint32_t> pages_;
  std::map<uint32_t, long> minimum_, maximum_;
  std::map<uint32_t, uint32_t> enabler_;  // controlled -> controlling
  std::map<uint32_t, PanelBlurSamples> blurSamples_;
  std::map<uint32_t, std::vector<std::string>> valueNames_;
  LWXPanelGetFunc *get_ = nullptr;
  LWXPanelSetFunc *set_ = nullptr;
  void *viewed_ = nullptr;
  std::map<uint32_t, void *> data_;
};

// The panels made through "LWXPanel" for one host; they live until destroyed or until the
// host goes.
class PanelStore : public HostPart {
 public:
  Panel *create(int type, const LWXPanelControl *controls);
  void destroy(LWXPanelID id);
  // The panel behind `id`, or null when this store did not make it.
  Panel *find(LWXPanelID id) const;

 private:
  std::vector<std::unique_ptr<Panel>> panels_;
};

// The current host's panel behind `id`, or null.
Panel *panelFromId(LWXPanelID id);

// Data types of panel values: "-env" types are channels (variant parameters); scalar types
// hold one double, triple types three.
bool isEnvelopeType(const std::string &dataType);
bool isScalarType(const std::string &dataType);
bool isTripleType(const std::string &dataType);

}  // namespace horizel::host
