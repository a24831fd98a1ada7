// Relevance, supersession and bundle membership of a product.
#include "productdb/products/Product.h"

#include <algorithm>

namespace ZEL::PX3 {

using zel::commons::UPID;
using zel::commons::VersionNumber;

// The first entry of targets stands for the product as a whole; without targets the version is a
// default one.
VersionNumber Product::ownVersion() const
{
    return targets.empty() ? VersionNumber() : targets.begin()->second.version;
}

// Refills m_relevance, although the method is const, and returns a reference to it, so the next
// call overwrites what an earlier caller holds. The record must be set.
const Product::ResolvedRelevance& Product::resolveRelevance() const
{
    ResolvedRelevance& resolved = m_relevance;
    resolved.record = record;
    // The record, its revision and the own version are kept beside the result, as they are what it
    // was computed from.
    resolved.revision = record->Relevance.revision();
    resolved.own = ownVersion();
    // This points into the record's relevance data and isn't a copy, so it is good only while that
    // data stays unchanged.
    resolved.applications = &record->Relevance.applicationsFor(resolved.own);
    const auto& entries = record->Relevance.entries();
    resolved.anyVersion = entries.empty() || (entries.begin()->first.min.isNull() && entries.begin()->first.max.isNull());
    resolved.count = resolved.applications->size();
    // The copy takes only as many applications as the fixed buffer holds, while count keeps the
    // full number. Before reading the copy, compare count with its size.
    std::copy_n(resolved.applications->begin(), std::min(resolved.count, resolved.copied.size()), resolved.copied.begin());
    return resolved;
}

bool Product::isTheFamily11Product() const
{
    // The state is tested first, so the record is read only for installed products.
    return installState == Installed && record->UPID == family11ProductUpid();
}

bool Product::hasNativeContent(std::uint32_t family, const VersionNumber& hostVersion) const
{
    if (!isType(4))
        return false;
    // The first entry that matches family and version decides, even if a later one says otherwise.
    for (const RelevantApplication& application : ownApplications())
        if (application.family == family && application.range.contains(hostVersion))
            return application.nativeContent;
    return false;
}

bool Product::hasNativeContentForVersionsFrom(std::uint32_t family, const VersionNumber& version) const
{
    if (!isType(4))
        return false;
    for (const RelevantApplication& application : ownApplications())
        if (application.family == family && !application.range.exceedsMax(version))
            return application.nativeContent;
    return false;
}

bool Product::relevanceFamilies(std::vector<std::uint32_t>& families) const
{
    // Cleared before the type check, so a false result comes with an empty list. Families are
    // added in entry order and may repeat.
    families.clear();
    if (!isContentOrUndefined())
        return false;
    for (const RelevantApplication& application : ownApplications())
        families.push_back(application.family);
    return true;
}

const SupportsSupersession::Declarations& Product::getSupersessions() const
{
    // Static, so that the returned reference stays valid for products without a record.
    static const SupportsSupersession::Declarations none;
    return record ? record->supersessions() : none;
}

bool Product::supersedes(const UPID& upid, const VersionNumber& own, const VersionNumber& other) const
{
    return record && record->supersedes(upid, own, other);
}

// Only collects the product; it isn't marked until hideSupersededProducts runs. The pointer isn't
// owned and must stay valid until then.
void Product::addSupersededProduct(Product* product)
{
    if (product)
        supersededProducts.insert(product);
}

void Product::hideSupersededProducts()
{
    for (Product* product : supersededProducts) {
        product->superseded = true;
        // The message reads both records, so this product and each collected one need a record by
        // now.
        log("Found supersession: installed product '" + product->record->Name + "' (version = " + product->getInstalledVersion(4096).toString(4) + ", UPID = " + product->record->UPID.toString() + ") is superseded by installed product '" + record->Name + "' (version = " + getInstalledVersion(4096).toString(4) + ", UPID = " + record->UPID.toString() + ")",
            3);
    }
}

void Product::addMember(Product* member)
{
    if (!member || !record || !record->isBundle())
        return;
    // Gaining a member settles a doubtful bundle as installed.
    if (installState == MaybeBundle)
        installState = Installed;
    // A member belongs to one bundle at a time, so it leaves the old bundle's set before its
    // parent pointer is replaced.
    if (member->bundleParent && member->bundleParent != this && member->bundleParent->record && member->bundleParent->record->isBundle())
        member->bundleParent->members.erase(member);
    members.insert(member);
    member->bundleParent = this;
    // Only these two states change. A member that is Installed in its own right stays so and is
    // still counted by countInstalledMembers.
    if (member->installState == NotInstalled || member->installState == MaybeIntegratedEngine)
        member->installState = BundleMember;
}

// Sets the member's side only; the bundle's member set is left alone, whereas addMember updates
// both.
void Product::setBundleParent(Product* bundle)
{
    bundleParent = bundle;
    if (installState == NotInstalled || installState == MaybeIntegratedEngine)
        installState = BundleMember;
}

std::size_t Product::countInstalledMembers() const
{
    std::size_t count = 0;
    // The comparison adds 1 or 0: two members Installed and one in state BundleMember give 2.
    for (const Product* member : members)
        count += member->installState == Installed;
    return count;
}

} // namespace ZEL::PX3
