/*
 * Records what a server declares about a panel and reaches the panel's values through the server's
 * own callbacks. The constructor lists the controls, describe attaches data names and types to
 * them by ID, and hint decodes a flat word list into labels, groups, limits and enabling links.
 * Value access needs both a callback and an instance, so it yields nothing until these are given.
 * PanelStore owns the panels and hands out their addresses as IDs.
 */
#include "host/panel/panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>

#include "host/core/host_state.h"

namespace horizel::host {

// The array ends at the first control with ID 0, and a null array gives a panel without controls.
// Strings are copied, so the server's array need not outlive the call. The control list does not
// change size afterwards, so pointers from control() last as long as the panel.
Panel::Panel(int type, const LWXPanelControl *controls) : type_(type) {
  for (const LWXPanelControl *c = controls; c && c->cid; ++c) {
    PanelControl control;
    control.id = c->cid;
    control.label = c->label ? c->label : "";
    control.controlType = c->ctrlclass ? c->ctrlclass : "";
    controls_.push_back(std::move(control));
  }
}

const PanelControl *Panel::control(uint32_t id) const {
  for (const PanelControl &c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

const PanelControl *Panel::controlByName(const std::string &dataName) const {
  // Controls not yet described have an empty data name, and the flag keeps them from matching an
  // empty search.
  for (const PanelControl &c : controls_)
    if (c.described && c.dataName == dataName) return &c;
  return nullptr;
}

std::string Panel::labelOf(uint32_t id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? std::string() : it->second;
}

// The first group with the ID wins. The pointer goes into a vector that hint() may grow, so it
// should not be kept across a later hint list.
const PanelGroup *Panel::group(uint32_t id) const {
  for (const PanelGroup &g : groups_)
    if (g.id == id) return &g;
  return nullptr;
}

// Null means that no limit was given, which a returned 0 could not be told apart from.
const long *Panel::minimum(uint32_t id) const {
  auto it = minimum_.find(id);
  return it == minimum_.end() ? nullptr : &it->second;
}

const long *Panel::maximum(uint32_t id) const {
  auto it = maximum_.find(id);
  return it == maximum_.end() ? nullptr : &it->second;
}

uint32_t Panel::enabler(uint32_t id) const {
  auto it = enabler_.find(id);
  return it == enabler_.end() ? 0 : it->second;
}

const PanelBlurSamples *Panel::blurSamples(uint32_t id) const {
  auto it = blurSamples_.find(id);
  return it == blurSamples_.end() ? nullptr : &it->second;
}

const std::vector<std::string> *Panel::valueNames(uint32_t id) const {
  auto it = valueNames_.find(id);
  return it == valueNames_.end() ? nullptr : &it->second;
}

// Replaces both callbacks on each call. Data entries whose ID matches no control are ignored, so
// the controls must be known first.
void Panel::describe(const LWXPanelDataDesc *data, LWXPanelGetFunc *get, LWXPanelSetFunc *set) {
  get_ = get;
  set_ = set;
  for (const LWXPanelDataDesc *d = data; d && d->vid; ++d) {
    for (PanelControl &c : controls_) {
      if (c.id != d->vid) continue;
      c.dataName = d->name ? d->name : "";
      c.dataType = d->datatype ? d->datatype : "";
      c.described = true;
    }
  }
}

void Panel::hint(const LWXPanelHint *hints) {
  if (!hints) return;
  // h is a cursor shared by the lambdas below: each word() consumes one entry, so the calls must
  // follow the exact argument order of the tag.
  const LWXPanelHint *h = hints;
  auto word = [&h] { return *h++; };
  auto idList = [&] {
    std::vector<uint32_t> ids;
    while (LWXPanelHint id = word()) ids.push_back(static_cast<uint32_t>(id));
    return ids;
  };
  for (;;) {
    switch (word()) {
      case LWXPH_LABEL: {
        auto id = static_cast<uint32_t>(word());
        const char *text = reinterpret_cast<const char *>(word());
        // A label for ID 0 is the title of the panel itself.
        if (id == 0)
          title_ = text ? text : "";
        else
          labels_[id] = text ? text : "";
        break;
      }
      case LWXPH_GROUP: {
        PanelGroup g;
        g.id = static_cast<uint32_t>(word());
        g.members = idList();
        groups_.push_back(std::move(g));
        break;
      }
      case LWXPH_TABS:
        word();  // the tab control's ID: the pages are all the host shows
        pages_ = idList();
        break;
      case LWXPH_MIN: {
        auto id = static_cast<uint32_t>(word());
        minimum_[id] = static_cast<long>(word());
        break;
      }
      case LWXPH_MAX: {
        auto id = static_cast<uint32_t>(word());
        maximum_[id] = static_cast<long>(word());
        break;
      }
      case LWXPH_ENABLE: {
        auto controller = static_cast<uint32_t>(word());
        // The words 5, 7, 8, 0 after the tag make control 5 the enabler of 7 and 8. A later hint
        // for the same control replaces its enabler.
        for (uint32_t id : idList()) enabler_[id] = controller;
        break;
      }
      case HZXPH_BLURSAMPLES: {
        auto id = static_cast<uint32_t>(word());
        PanelBlurSamples &b = blurSamples_[id];
        b.blur = static_cast<uint32_t>(word());
        const char *rays = reinterpret_cast<const char *>(word());
        b.rays = rays ? rays : "";
        b.costly = static_cast<long>(word());
        break;
      }
      case HZXPH_VALUENAMES: {
        std::vector<std::string> &names = valueNames_[static_cast<uint32_t>(word())];
        // A repeated hint replaces the names instead of adding to them. The list ends at a null
        // pointer, and a name's position is the value it stands for.
        names.clear();
        while (const char *text = reinterpret_cast<const char *>(word())) names.push_back(text);
        break;
      }
      default:
        return;  // LWXPH_END, or a tag whose arguments cannot be known
    }
  }
}

void *Panel::data(uint32_t id) const {
  auto it = data_.find(id);
  return it == data_.end() ? nullptr : it->second;
}

// Data stored as null under ID 0 counts as not set, so the viewed instance is used.
void *Panel::instance() const {
  void *set = data(0);
  return set ? set : viewed_;
}

// The result is untyped; the control's dataType tells how to read it, as enabled() does.
void *Panel::value(uint32_t id) const {
  void *inst = instance();
  return get_ && inst ? get_(inst, id) : nullptr;
}

bool Panel::setValue(uint32_t id, void *value) {
  void *inst = instance();
  return set_ && inst && set_(inst, id, value) != 0;
}

// Looks only at the direct enabler, not at whether that control is itself enabled. When the
// enabler is unknown or its value cannot be read, the control counts as enabled.
bool Panel::enabled(uint32_t id) const {
  uint32_t by = enabler(id);
  if (!by) return true;
  const PanelControl *c = control(by);
  const void *at = value(by);
  if (!c || !at) return true;
  // An integer is stored as 32 bits and must not be read as a double, which would take in eight
  // bytes.
  if (c->dataType == "integer") return *static_cast<const int32_t *>(at) != 0;
  return *static_cast<const double *>(at) != 0.0;
}

// Each panel is allocated on its own, so its address, which serves as its ID, stays the same when
// the vector grows.
Panel *PanelStore::create(int type, const LWXPanelControl *controls) {
  panels_.push_back(std::make_unique<Panel>(type, controls));
  return panels_.back().get();
}

// An unknown ID is ignored. Pointers to the panel obtained earlier dangle after this.
void PanelStore::destroy(LWXPanelID id) {
  for (auto it = panels_.begin(); it != panels_.end(); ++it) {
    if (reinterpret_cast<LWXPanelID>(it->get()) == id) {
      panels_.erase(it);
      return;
    }
  }
}

// Compares addresses without following id, so a value that belongs to no panel here yields null
// instead of a bad access.
Panel *PanelStore::find(LWXPanelID id) const {
  for (const auto &p : panels_)
    if (reinterpret_cast<LWXPanelID>(p.get()) == id) return p.get();
  return nullptr;
}

// Null also when there is no current host or it has no panel store yet.
Panel *panelFromId(LWXPanelID id) {
  HostState *host = HostState::current();
  if (!host || !id) return nullptr;
  PanelStore *store = host->findPart<PanelStore>();
  return store ? store->find(id) : nullptr;
}
bool isEnvelopeType(const std::string &dataType) {
  // The size test keeps the offset from wrapping below zero; for "percent-env" the comparison
  // starts at 11 - 4 = 7.
  return dataType.size() >= 4 && dataType.compare(dataType.size() - 4, 4, "-env") == 0;
}

// Matches whole names, so "percent-env" is not scalar, and "integer" is neither scalar nor triple.
bool isScalarType(const std::string &dataType) {
  return dataType == "distance" || dataType == "percent" || dataType == "float" ||
         dataType == "angle" || dataType == "time";
}

bool isTripleType(const std::string &dataType) {
  return dataType == "color" || dataType == "distance3" || dataType == "float3" ||
         dataType == "percent3";
}

}  // namespace horizel::host
