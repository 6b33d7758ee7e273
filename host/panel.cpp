/*
 * Records the panels that servers describe, sets their values from JSON and prints them as text. A
 * panel is filled in steps: the constructor copies the controls, describe() joins data names,
 * types and the get/set callbacks to them by ID, and hint() adds the layout. Values stay with the
 * server, so reading or writing one needs both a callback and an instance. applyPanelSettings()
 * finds each control by its data name and writes through setValue(); renderPanelText() walks the
 * recorded layout and reads through value().
 */
#include "host/panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>

#include "host/scene_error.h"
#include "host/texture_json.h"
#include "lwvparm.h"

namespace horizel::host {

using nlohmann::json;

// The array ends at the first entry whose cid is 0, and a null array gives a panel without
// controls. Null strings become empty ones, so later code can compare and print them freely.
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

// Controls without a data description are skipped; their empty dataName would otherwise match an
// empty setting name.
const PanelControl *Panel::controlByName(const std::string &dataName) const {
  for (const PanelControl &c : controls_)
    if (c.described && c.dataName == dataName) return &c;
  return nullptr;
}

std::string Panel::labelOf(uint32_t id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? std::string() : it->second;
}

const PanelGroup *Panel::group(uint32_t id) const {
  for (const PanelGroup &g : groups_)
    if (g.id == id) return &g;
  return nullptr;
}

// Returns the map entry's address, so that null means "no limit" while a limit of 0 can still be
// told apart.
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

// Joins descriptions to controls where vid equals the control's ID. A description that matches no
// control is dropped, and the callbacks are recorded even when the list is null.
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

// The list is a flat run of words: a tag, then the arguments that tag calls for. Each case must
// consume exactly its own arguments, or the next one would be read as a tag. For example
// LWXPH_MIN, 5, 0, LWXPH_GROUP, 9, 5, 6, 0 sets minimum_[5] to 0 and makes group 9 with members 5
// and 6.
void Panel::hint(const LWXPanelHint *hints) {
  if (!hints) return;
  const LWXPanelHint *h = hints;
  auto word = [&h] { return *h++; };
  // Takes IDs up to a zero and consumes the zero too, leaving h on the next tag.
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
        // ID 0 belongs to no control, so a label for it is the title of the panel itself.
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
        // A later tabs hint replaces the pages, whereas group hints add up.
        tabsId_ = static_cast<uint32_t>(word());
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
        // Stored from the controlled ID to its controller, the direction enabled() looks it up. A
        // later hint for the same ID replaces the earlier one.
        for (uint32_t id : idList()) enabler_[id] = controller;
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

void *Panel::instance() const {
  void *set = data(0);
  return set ? set : viewed_;
}

// The get callback runs only with an instance to work on; without either of them the result is
// null.
void *Panel::value(uint32_t id) const {
  void *inst = instance();
  return get_ && inst ? get_(inst, id) : nullptr;
}

bool Panel::setValue(uint32_t id, void *value) {
  void *inst = instance();
  return set_ && inst && set_(inst, id, value) != 0;
}

// When the state cannot be found out (no enabler, an enabler that is not a control of this panel,
// or no value for it) the control counts as enabled.
bool Panel::enabled(uint32_t id) const {
  uint32_t by = enabler(id);
  if (!by) return true;
  const PanelControl *c = control(by);
  const void *at = value(by);
  if (!c || !at) return true;
  if (c->dataType == "integer") return *static_cast<const int32_t *>(at) != 0;
  return *static_cast<const double *>(at) != 0.0;
}

// The panel's address doubles as its LWXPanelID. Each panel is allocated on its own, so the
// address holds while the vector grows or other panels are erased.
Panel *PanelStore::create(int type, const LWXPanelControl *controls) {
  panels_.push_back(std::make_unique<Panel>(type, controls));
  return panels_.back().get();
}

// Erasing frees the panel, so pointers from create() or find() dangle afterwards. An ID that
// matches no panel is ignored.
void PanelStore::destroy(LWXPanelID id) {
  for (auto it = panels_.begin(); it != panels_.end(); ++it) {
    if (reinterpret_cast<LWXPanelID>(it->get()) == id) {
      panels_.erase(it);
      return;
    }
  }
}

// The ID is only compared with known addresses, never dereferenced, so a foreign handle gives
// null.
Panel *PanelStore::find(LWXPanelID id) const {
  for (const auto &p : panels_)
    if (reinterpret_cast<LWXPanelID>(p.get()) == id) return p.get();
  return nullptr;
}

Panel *panelFromId(LWXPanelID id) {
  Host *host = Host::current();
  if (!host || !id) return nullptr;
  PanelStore *store = host->findPart<PanelStore>();
  return store ? store->find(id) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Settings

namespace {

// The length is tested first because s.size() - n would wrap around for a string shorter than the
// suffix.
bool endsWith(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool isScalarType(const std::string &t) {
  return t == "distance" || t == "percent" || t == "float" || t == "angle" || t == "time";
}

bool isTripleType(const std::string &t) {
  return t == "color" || t == "distance3" || t == "float3" || t == "percent3";
}

// Lists the names for the "unknown setting" message. Undescribed controls are left out, as
// controlByName() cannot find them either.
std::string dataNames(const Panel &panel) {
  std::string names;
  for (const PanelControl &c : panel.controls()) {
    if (!c.described) continue;
    if (!names.empty()) names += ", ";
    names += c.dataName;
  }
  return names;
}

// Scenes give angles in degrees and servers take radians: 90 becomes about 1.5708. Percent is not
// scaled, so a scene writes 0.5 for what valueText() prints as "50%".
double toStored(const std::string &type, double value) {
  return type == "angle" ? value * std::numbers::pi / 180.0 : value;
}

// The data type picks the JSON shape expected and the C type handed over. Plain values are
// converted into a local whose address goes to setValue(), and that local is gone once its block
// ends. A wrong shape throws before the server is called.
void applyOne(Panel &panel, const PanelControl &c, const json &value, const std::string &key) {
  const std::string &type = c.dataType;
  if (endsWith(type, "-env")) {
    // For "-env" types value() yields the channel itself rather than the address of a number, so
    // the JSON is applied to it in place.
    auto *parm = static_cast<LWVParmID>(panel.value(c.id));
    if (!parm) throw SceneError(key, "the module offers no channel for \"" + c.dataName + "\"");
    applyParamJson(parm, value, key);
    panel.setValue(c.id, parm);  // tells the server; it stores nothing for channels
    return;
  }
  bool accepted = false;
  if (type == "integer") {
    int32_t stored = 0;
    // A checkbox takes true, false, or the integers 0 and 1; 2 and 1.0 are both rejected, the
    // latter because JSON holds it as a float.
    if (c.controlType == "iBoolean") {
      if (value.is_boolean()) {
        stored = value.get<bool>() ? 1 : 0;
      } else if (value.is_number_integer() &&
                 (value.get<int64_t>() == 0 || value.get<int64_t>() == 1)) {
        stored = static_cast<int32_t>(value.get<int64_t>());
      } else {
        throw SceneError(key, "expected true or false");
      }
    } else {
      // The 0.5 merely stands in for a value that is not a number, which the test below rejects.
      double number = value.is_number() ? value.get<double>() : 0.5;
      // 2.0 passes and 2.5 does not. The range is checked before the cast because converting an
      // out-of-range double to int32_t is undefined.
      if (!value.is_number() || number != std::floor(number) ||
          number < std::numeric_limits<int32_t>::min() ||
          number > std::numeric_limits<int32_t>::max())
        throw SceneError(key, "expected a whole number");
      stored = static_cast<int32_t>(number);
    }
    accepted = panel.setValue(c.id, &stored);
  } else if (isScalarType(type)) {
    if (!value.is_number()) throw SceneError(key, "expected a number");
    double stored = toStored(type, value.get<double>());
    accepted = panel.setValue(c.id, &stored);
  } else if (isTripleType(type)) {
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number())
      throw SceneError(key, "expected three numbers");
    double stored[3] = {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
    accepted = panel.setValue(c.id, stored);
  } else {
    throw SceneError(key, "settings of data type \"" + type + "\" cannot be given in a scene");
  }
  // setValue() is also false when there is no set callback or no instance, so those cases end up
  // here too.
  if (!accepted) throw SceneError(key, "the module refused the value of \"" + c.dataName + "\"");
}

}  // namespace

// Settings are applied one by one as they are met, without rollback: when one throws, those before
// it stay applied. The error key is the path plus the name, so "a.b" and "Size" give "a.b.Size".
void applyPanelSettings(Panel &panel, const json &settings, const std::string &keyPath) {
  if (!settings.is_object())
    throw SceneError(keyPath, "expected an object of settings keyed by data name");
  for (const auto &[name, value] : settings.items()) {
    std::string key = keyPath + "." + name;
    const PanelControl *c = panel.controlByName(name);
    if (!c)
      throw SceneError(key, "unknown setting \"" + name + "\" (known: " + dataNames(panel) + ")");
    applyOne(panel, *c, value, key);
  }
}

// ---------------------------------------------------------------------------------------
// Text rendering

namespace {

// %g keeps six significant digits: 0.25 prints as "0.25" and 1234567 as "1.23457e+06".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
  return text;
}

// The unit a type's values (and limits) are shown in, and the factor from stored values.
struct Unit {
  double scale = 1;
  const char *suffix = "";
};
Unit unitOf(const std::string &dataType) {
  // A channel shares the unit of its base type: "percent-env" loses its last four characters and
  // is shown as "percent".
  std::string base =
      endsWith(dataType, "-env") ? dataType.substr(0, dataType.size() - 4) : dataType;
  if (base == "percent" || base == "percent3") return {100.0, "%"};
  if (base == "distance" || base == "distance3") return {1.0, " m"};
  if (base == "angle") return {180.0 / std::numbers::pi, " deg"};
  if (base == "time") return {1.0, " s"};
  return {};
}

std::string shown(const Unit &unit, double v) {
  return number(v * unit.scale) + unit.suffix;
}

std::string stripColon(std::string label) {
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  return label;
}

const LWVParmFuncs *vparmService() {
  Host *host = Host::current();
  return host ? static_cast<const LWVParmFuncs *>(host->services().lookup(LWVPARMFUNCS_GLOBAL))
              : nullptr;
}

std::string valueText(const Panel &panel, const PanelControl &c, double time) {
  const void *at = panel.value(c.id);
  if (!at) return "(no value)";
  const Unit unit = unitOf(c.dataType);
  if (endsWith(c.dataType, "-env")) {
    const LWVParmFuncs *vp = vparmService();
    auto *parm = static_cast<LWVParmID>(const_cast<void *>(at));
    if (!vp || !vp->getVal) return "(no value)";
    // Three elements leave room for the components of a colour channel; other channels print just
    // the first.
    double v[3] = {0, 0, 0};
    vp->getVal(parm, time, nullptr, v);
    std::string text = c.dataType == "color-env"
                           ? number(v[0]) + " " + number(v[1]) + " " + number(v[2])
                           : shown(unit, v[0]);
    int state = vp->getState ? vp->getState(parm) : 0;
    if (state & LWVPSF_ENV) text += " (enveloped)";
    if (state & LWVPSF_TEX) text += " (textured)";
    return text;
  }
  if (c.dataType == "integer") {
    int32_t v = *static_cast<const int32_t *>(at);
    if (c.controlType == "iBoolean") return v ? "on" : "off";
    return std::to_string(v);
  }
  if (isTripleType(c.dataType)) {
    const auto *v = static_cast<const double *>(at);
    return shown(unit, v[0]) + " " + shown(unit, v[1]) + " " + shown(unit, v[2]);
  }
  return shown(unit, *static_cast<const double *>(at));
}

std::string controlLine(const Panel &panel, const PanelControl &c, double time,
                        const std::string &indent) {
  std::string line = indent + c.label;
  // Pads the indent and label to 30 columns so that values line up: "  Size" gets 24 spaces. A
  // longer label is kept whole and pushes its value to the right.
  if (line.size() < 30) line.append(30 - line.size(), ' ');
  line += " " + valueText(panel, c, time);
  const Unit unit = unitOf(c.dataType);
  const long *lo = panel.minimum(c.id);
  const long *hi = panel.maximum(c.id);
  if (lo || hi) {
    line += "  [";
    // Limits are scaled like the value, so limits 0 and 1 on a percent read "[min 0%, max 100%]".
    if (lo) line += "min " + shown(unit, static_cast<double>(*lo));
    if (lo && hi) line += ", ";
    if (hi) line += "max " + shown(unit, static_cast<double>(*hi));
    line += "]";
  }
  if (!panel.enabled(c.id)) {
    const PanelControl *by = panel.control(panel.enabler(c.id));
    // The label's trailing colon is dropped to fit the sentence: "Use Map:" gives "(disabled: Use
    // Map is off)".
    line += "  (disabled: " + (by ? stripColon(by->label) : std::string("its switch")) + " is off)";
  }
  return line + "\n";
}

}  // namespace

// Sorts out first which controls the tab pages show, so that the part above the tabs can leave
// them out, then prints that part and the pages.
std::string renderPanelText(const Panel &panel, double time) {
  std::string out = panel.title().empty() ? "(untitled panel)\n" : panel.title() + "\n";

  // Controls reached from the tab pages, and the groups that sit in pages.
  std::set<uint32_t> inTabs, pageGroups(panel.pages().begin(), panel.pages().end());
  std::set<uint32_t> groupsInPages;
  for (uint32_t page : panel.pages()) {
    if (const PanelGroup *g = panel.group(page)) {
      for (uint32_t m : g->members) {
        // A page may list groups and single controls side by side. Groups are looked up first and
        // opened one level deep.
        if (const PanelGroup *sub = panel.group(m)) {
          groupsInPages.insert(m);
          inTabs.insert(sub->members.begin(), sub->members.end());
        } else {
          inTabs.insert(m);
        }
      }
    }
  }

  // 1. Outside the tabs: groups that are neither pages nor in pages, then ungrouped controls.
  std::set<uint32_t> grouped;
  // Includes the members of page groups, so the loop over ungrouped controls prints just those
  // that no group claims.
  for (const PanelGroup &g : panel.groups()) grouped.insert(g.members.begin(), g.members.end());
  for (const PanelGroup &g : panel.groups()) {
    if (pageGroups.count(g.id) || groupsInPages.count(g.id)) continue;
    out += "\n";
    // A member that is itself a group has no control and is passed over here; it gets its own turn
    // in the outer loop.
    for (uint32_t m : g.members)
      if (const PanelControl *c = panel.control(m); c && !inTabs.count(m))
        out += controlLine(panel, *c, time, "  ");
  }
  bool first = true;
  for (const PanelControl &c : panel.controls()) {
    if (grouped.count(c.id) || inTabs.count(c.id)) continue;
    if (first) out += "\n";
    first = false;
    out += controlLine(panel, c, time, "  ");
  }

  // 2. Each tab page with its groups in order.
  for (uint32_t page : panel.pages()) {
    std::string label = panel.labelOf(page);
    // A page without a label hint is headed by its ID, as in "[page 7]".
    out += "\n[" + (label.empty() ? "page " + std::to_string(page) : label) + "]\n";
    const PanelGroup *g = panel.group(page);
    // A page ID without a group hint prints its heading alone.
    if (!g) continue;
    bool firstGroup = true;
    for (uint32_t m : g->members) {
      if (const PanelGroup *sub = panel.group(m)) {
        if (!firstGroup) out += "\n";
        firstGroup = false;
        for (uint32_t id : sub->members)
          if (const PanelControl *c = panel.control(id)) out += controlLine(panel, *c, time, "  ");
      } else if (const PanelControl *c = panel.control(m)) {
        out += controlLine(panel, *c, time, "  ");
      }
    }
  }
  return out;
}

}  // namespace horizel::host
