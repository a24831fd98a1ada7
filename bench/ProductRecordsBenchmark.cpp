// Product-info records over the 2,400 generated records: each case against the plain work it
// stands on (a walk of the same elements or objects into strings with the conversions a record
// holds its values in, the same elements built with the
// XML layer, the same field texts built plainly from the records and hashed with RIPEMD-160).
#include "CatalogueGenerator.h"
#include "PlainRecords.h"

#include "productdb/records/ProductInfo.h"

#include <engine/JSON.h>
#include <engine/SNPID.h>
#include <gp/Digest.h>
#include <zelxml/Document.h>
#include <zelxml/ElementCursor.h>
#include <zelxml/Init.h>
#include <zelxml/Nodes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace ZEL::PX3;

namespace {

// The same generated catalogue in three forms, so each benchmark starts from ready input: XML
// elements, JSON objects, and records already read from the XML. Checksum_Floor pairs records[i]
// with catalogue.records[i], so the order must be kept.
struct Fixture {
    Fixture()
    {
        zelxml::initialize(0x2000000, 0xF0002);
        catalogue = productdb_fixtures::generateCatalogue({});
        const std::string xml = catalogue.xmlDocument();
        document.parse(xml.data(), xml.size());
        xercesc::DOMElement* root = nullptr;
        document.element(root, -1);
        // Siblings of a product can also be text nodes such as line breaks, or comments; the cast
        // below is valid for elements alone, so the others are passed over.
        for (xercesc::DOMNode* node = root->getFirstChild(); node; node = node->getNextSibling())
            if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
                products.push_back(static_cast<xercesc::DOMElement*>(node));
        ObjectBase* parsed = nullptr;
        JSON::parseText(parsed, catalogue.jsonDocument());
        jsonRoot.reset(parsed);
        std::shared_ptr<JSON::Array> array;
        static_cast<JSON::Object*>(parsed)->getArray("Products", array);
        for (std::size_t i = 0; i < array->size(); ++i) {
            std::shared_ptr<JSON::Object> object;
            array->getObject(i, object);
            objects.push_back(object);
        }
        records.resize(products.size());
        for (std::size_t i = 0; i < products.size(); ++i)
            records[i].readXml(products[i]);
    }
    using ObjectBase = JSON::ObjectBase;

    productdb_fixtures::Catalogue catalogue;
    zelxml::Document document;
    // Borrowed from document, which frees them; they are valid only while it keeps this tree.
    std::vector<xercesc::DOMElement*> products;
    std::unique_ptr<JSON::ObjectBase> jsonRoot;
    std::vector<std::shared_ptr<JSON::Object>> objects;
    std::vector<ProductInfo> records;
};

// Built by whichever benchmark calls it first and shared by the rest. Each one calls it ahead of
// its timed loop, so generating and parsing the catalogue is not measured.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// The tree a record writes, kept so that the floor can build the same elements directly.
struct Node {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Node> children;
};

// Works depth first, with one Node for each child element; comments and other children get none.
// Everything is copied into strings, so the result outlives the document it came from.
Node capture(const xercesc::DOMElement* element)
{
    Node node{zelxml::nodeName(element), {}, {}, {}};
    zelxml::ElementCursor::text(element, node.text);
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const std::string name = zelxml::nodeName(attributes->item(i));
        node.attributes.emplace_back(name, zelxml::attributeCopy(element, name));
    }
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            node.children.push_back(capture(static_cast<const xercesc::DOMElement*>(child)));
    return node;
}

// The reverse of capture, applied to an element that already exists: node.name is not used at the
// top, since the caller has created that element, and only the children are created by name.
void build(xercesc::DOMElement* parent, const Node& node)
{
    for (const auto& [name, value] : node.attributes)
        zelxml::setAttribute(parent, name, value);
    if (!node.text.empty())
        zelxml::setNodeText(parent, node.text);
    for (const Node& child : node.children) {
        xercesc::DOMElement* element = nullptr;
        zelxml::createChildElement(parent, child.name, nullptr, element);
        build(element, child);
    }
}

// A new "ProductHints" document and a way to add one "Product" element to it.
struct HintsDocument {
    HintsDocument()
    {
        document.create("ProductHints");
        document.element(root, -1);
    }
    xercesc::DOMElement* addProduct()
    {
        xercesc::DOMElement* product = nullptr;
        zelxml::createChildElement(root, "Product", nullptr, product);
        return product;
    }
    zelxml::Document document;
    xercesc::DOMElement* root = nullptr;
};

// One record is read into over and over, so the case measures refilling a used record rather than
// constructing a new one for each product.
void ReadXml(benchmark::State& state)
{
    auto& f = fixture();
    ProductInfo record;
    for (auto _ : state)
        for (const auto* product : f.products)
            benchmark::DoNotOptimize(record.readXml(product));
    // Counts records, not passes: 10 iterations over 2,400 products report 24,000 items, the same
    // measure as the floor's.
    state.SetItemsProcessed(state.iterations() * f.products.size());
}

void ReadXml_Floor(benchmark::State& state)
{
    auto& f = fixture();
    std::vector<std::string> strings;
    plain::Converted converted;
    for (auto _ : state)
        for (const auto* product : f.products) {
            strings.clear();
            converted.clear();
            plain::readElement(product, strings, converted);
            benchmark::DoNotOptimize(strings.data());
        }
    // Using the sum after the loop keeps the compiler from discarding conversions whose results
    // nothing else reads.
    benchmark::DoNotOptimize(converted.sum);
    state.SetItemsProcessed(state.iterations() * f.products.size());
}

void ReadJson(benchmark::State& state)
{
    auto& f = fixture();
    ProductInfo record;
    for (auto _ : state)
        for (const auto& object : f.objects)
            benchmark::DoNotOptimize(record.readJson(*object));
    state.SetItemsProcessed(state.iterations() * f.objects.size());
}

void ReadJson_Floor(benchmark::State& state)
{
    auto& f = fixture();
    std::vector<std::string> strings;
    // Not reset here between objects; its final value goes to DoNotOptimize so that reading the
    // numbers cannot be dropped.
    double numbers = 0;
    plain::Converted converted;
    for (auto _ : state)
        for (const auto& object : f.objects) {
            strings.clear();
            converted.clear();
            plain::readObject(*object, strings, numbers, converted);
            benchmark::DoNotOptimize(strings.data());
        }
    benchmark::DoNotOptimize(numbers);
    benchmark::DoNotOptimize(converted.sum);
    state.SetItemsProcessed(state.iterations() * f.objects.size());
}

void WriteXml(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        // A new document for each pass, since products would otherwise pile up. Creating and
        // freeing it falls inside the timing, here and in the floor alike.
        HintsDocument hints;
        for (const ProductInfo& record : f.records)
            record.writeXml(hints.addProduct());
        benchmark::DoNotOptimize(hints.root);
    }
    state.SetItemsProcessed(state.iterations() * f.records.size());
}

void WriteXml_Floor(benchmark::State& state)
{
    auto& f = fixture();
    std::vector<Node> trees;
    {
        // The trees come from what the records really write, so both cases make the same elements.
        // The inner block frees this document before timing starts.
        HintsDocument written;
        for (const ProductInfo& record : f.records) {
            xercesc::DOMElement* product = written.addProduct();
            record.writeXml(product);
            trees.push_back(capture(product));
        }
    }
    for (auto _ : state) {
        HintsDocument hints;
        for (const Node& tree : trees)
            build(hints.addProduct(), tree);
        benchmark::DoNotOptimize(hints.root);
    }
    state.SetItemsProcessed(state.iterations() * f.records.size());
}

void Checksum(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        for (const ProductInfo& record : f.records)
            benchmark::DoNotOptimize(record.computeChecksum());
    state.SetItemsProcessed(state.iterations() * f.records.size());
}

// The field text built plainly from the record's members (the same members the checksum reads,
// with strings per line sorted), then RIPEMD-160 of it.
std::string plainChecksumText(const ProductInfo& record)
{
    // The parts come in a fixed order: version, UPID, numbers, registry value, then three groups
    // of lines, each sorted within itself. Changing the order changes the hash.
    std::string text = std::to_string(record.version) + record.UPID.toString();
    for (std::uint32_t number : record.SNPIDs)
        text += ZEL::PA::snpidText(number);
    text += record.RegKey.resolvedValue;
    // Sorting makes the text independent of the order in which a group's entries are stored.
    // Clearing at the end matters, as the next group fills the same vector.
    auto sorted = [&text](std::vector<std::string>& lines) {
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines)
            text += line;
        lines.clear();
    };
    std::vector<std::string> lines;
    for (const auto& entry : record.RegKey.entries)
        lines.push_back(entry.value + std::to_string(entry.requirement.platform));
    sorted(lines);
    // Only the first version's applications enter the text, and begin may not be dereferenced when
    // there are none. Family 7 with native content gives a line starting 71, followed by both ends
    // of the range.
    if (!record.Relevance.empty())
        for (const RelevantApplication& application : record.Relevance.entries().begin()->second)
            lines.push_back(std::to_string(application.family) + (application.nativeContent ? "1" : "0") + application.range.min.toString(4) + application.range.max.toString(4));
    sorted(lines);
    for (const ProductFlavour& flavour : record.Flavours) {
        // The value is decimal, the numbers upper-case hexadecimal without padding. Value 2 with
        // the numbers 255 and 16 gives 2, FF, 10 and the closing 0, so the line is 2FF100.
        std::string line = std::to_string(flavour.Value);
        char digits[16];
        for (std::uint32_t number : flavour.SNPIDs) {
            std::snprintf(digits, sizeof digits, "%X", number);
            line += digits;
        }
        lines.push_back(line + "0");
    }
    sorted(lines);
    return text + ORVANE_PRODUCT_INFO_CHECKSUM_CONSTANT;
}

void Checksum_Floor(benchmark::State& state)
{
    auto& f = fixture();
    // The plain text must be the record's own field text, or the floor measures other work.
    for (std::size_t i = 0; i < f.records.size(); ++i)
        if (plainChecksumText(f.records[i]) != f.catalogue.records[i].checksumText) {
            // This check runs before the timed loop, and returning here leaves no timing for a
            // floor that does not match.
            state.SkipWithError("the plain field text differs from the record's");
            return;
        }
    for (auto _ : state)
        for (const ProductInfo& record : f.records)
            benchmark::DoNotOptimize(ZEL::GP::digestHexOfText(plainChecksumText(record), ZEL::GP::DigestRipemd160));
    state.SetItemsProcessed(state.iterations() * f.records.size());
}

} // namespace

// One iteration covers the whole catalogue, hence milliseconds: 24 ms here means 10 microseconds
// for one record.
BENCHMARK(ReadXml)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadXml_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadJson_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteXml)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteXml_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(Checksum)->Unit(benchmark::kMillisecond);
BENCHMARK(Checksum_Floor)->Unit(benchmark::kMillisecond);
