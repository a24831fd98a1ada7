// Power capabilities and graphics adapters, from sysfs and the ACPI folders.
#include "oslayer/SystemFacts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace zel::os {

namespace {

// A missing or unreadable file gives an empty string, which the callers take as "fact not
// available".
std::string firstLine(const std::string& hostPath)
{
    std::ifstream in(hostPath);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Entry names of a folder without "." and ".."; false when it cannot be opened.
bool listFolder(const std::string& folder, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return true;
}

// "card<N>" with digits only; the connectors ("card0-HDMI-A-1") and render nodes are no adapters.
bool cardNumber(const std::string& name, unsigned long& number)
{
    // The length test also refuses a bare "card", for which all_of would hold on an empty range.
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
        return false;
    if (!std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = std::strtoul(name.c_str() + 4, nullptr, 10);
    return true;
}

// The key must start the line and be followed by "=", so "PCI_ID" does not pick up a
// "PCI_SUBSYS_ID=" line. The result is empty when no line matches.
std::string ueventField(const std::string& uevent, const std::string& key)
{
    std::istringstream lines(uevent);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// Brings a sysfs id into the form that uevent uses: "0x10de" becomes "10DE".
std::string hexId(const std::string& text)
{
    std::string id = text.rfind("0x", 0) == 0 ? text.substr(2) : text;
    std::transform(id.begin(), id.end(), id.begin(), [](char c) { return char(std::toupper(c)); });
    return id;
}

GraphicsAdapter adapterOf(const std::string& device, const std::string& card)
{
    std::ifstream in(device + "/uevent");
    std::ostringstream uevent;
    uevent << in.rdbuf();
    const std::string driver = ueventField(uevent.str(), "DRIVER");
    std::string ids = ueventField(uevent.str(), "PCI_ID");
    // Without PCI_ID the same "VENDOR:DEVICE" text is built from the two id files, but only when
    // both could be read.
    if (ids.empty()) {
        const std::string vendor = firstLine(device + "/vendor");
        const std::string product = firstLine(device + "/device");
        if (!vendor.empty() && !product.empty())
            ids = hexId(vendor) + ":" + hexId(product);
    }
    GraphicsAdapter adapter;
    // Driver "amdgpu" with ids "1002:73BF" gives "amdgpu 1002:73BF"; a device without a driver
    // goes by its card name.
    adapter.description = driver.empty() ? card : driver;
    if (!ids.empty())
        adapter.description += " " + ids;
    // Not every driver offers this file; without it the memory size keeps its initial value.
    const std::string vram = firstLine(device + "/mem_info_vram_total");
    if (!vram.empty())
        adapter.dedicatedVideoMemory = std::strtoull(vram.c_str(), nullptr, 10);
    return adapter;
}

} // namespace

// Results are gathered in a local and copied at the end, so the caller's structure stays untouched
// on false. A folder that opens but is empty is a success with no supplies.
bool powerCapabilities(PowerCapabilities& capabilities, const std::string& powerSupplyFolder,
    const std::string& lidFolder)
{
    std::vector<std::string> supplies;
    if (!listFolder(powerSupplyFolder, supplies))
        return false;
    PowerCapabilities found;
    for (const std::string& supply : supplies) {
        const std::string folder = powerSupplyFolder + "/" + supply;
        const std::string type = firstLine(folder + "/type");
        // Scope "Device" marks the battery of a peripheral, such as a mouse. A battery without a
        // scope file reads as empty and counts as a system battery.
        if (type == "Battery" && firstLine(folder + "/scope") != "Device")
            found.systemBatteriesPresent = true;
        else if (type == "UPS")
            found.upsPresent = true;
    }
    std::vector<std::string> lids;
    // A missing lid folder means there is no lid; it is not a failure.
    found.lidPresent = listFolder(lidFolder, lids) && !lids.empty();
    capabilities = found;
    return true;
}

std::vector<GraphicsAdapter> graphicsAdapters(const std::string& drmFolder)
{
    std::vector<std::string> names;
    // The result can be ignored: a folder that does not open leaves no names, and the list then
    // holds just the software renderer.
    listFolder(drmFolder, names);
    std::vector<std::pair<unsigned long, std::string>> cards;
    for (const std::string& name : names) {
        unsigned long number = 0;
        if (cardNumber(name, number))
            cards.emplace_back(number, name);
    }
    // The pairs sort by number first, so card10 comes after card2, which sorting by name would
    // reverse.
    std::sort(cards.begin(), cards.end());

    std::vector<GraphicsAdapter> adapters;
    for (const auto& [number, card] : cards)
        adapters.push_back(adapterOf(drmFolder + "/" + card + "/device", card));
    // Windows lists its software renderer after the hardware adapters.
    adapters.push_back({"Basic Render Driver", 0});
    return adapters;
}

} // namespace zel::os
