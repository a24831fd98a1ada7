/*
 * Merges what several ownership checks report into one product list for the model. Each check has
 * its own slot, so a new answer replaces only that check's earlier one, and the list is then
 * rebuilt from all slots. A finished installed-products scan triggers the same rebuild from the
 * stored answers.
 */
#include "OwnedProductsConnector.h"

#include "IEasyPAL.h"
#include "InstalledProductsScan.h"
#include "OwnedProductsModel.h"

#include <algorithm>

namespace zel::cloud::client {

OwnedProductsConnector::OwnedProductsConnector(IEasyPAL& easyPal, OwnedProductsModel& model,
    const QList<OwnedProductsCheck*>& checks, InstalledProductsScan& scan)
    : m_easyPal(easyPal)
    , m_model(model)
    , m_answers(checks.size())
    , m_answered(checks.size(), false)
{
    for (int i = 0; i < checks.size(); ++i)
        connect(checks[i], &OwnedProductsCheck::ownedProductsFound, this, [this, i](const OwnedUpids& products) {
            m_answers[i] = products;
            // Once a check has found products its flag stays set, even after a later empty answer.
            m_answered[i] = !products.isEmpty() || m_answered[i];
            update();
        });
    connect(&scan, &InstalledProductsScan::finished, this, [this] {
        if (std::any_of(m_answered.begin(), m_answered.end(), [](bool a) { return a; }))
            update();
    });
}

void OwnedProductsConnector::update()
{
    std::vector<commons::UPID> expanded;
    for (const OwnedUpids& answer : m_answers)
        for (const commons::UPID& upid : answer)
            if (m_easyPal.expandBundle(upid, expanded) != ZEL::PA::ERROR_NO_ERROR
                && std::find(expanded.begin(), expanded.end(), upid) == expanded.end())
                expanded.push_back(upid); // not known to the engine yet: owned all the same
    // An empty union clears the model, so isKnown() turns false instead of reporting an empty list
    // as known.
    if (expanded.empty()) {
        m_model.clear();
        return;
    }
    OwnedProductList products;
    for (const commons::UPID& upid : expanded) {
        OwnedProduct product;
        product.upid = upid;
        if (m_easyPal.getSNPID(upid, product.snpid) != ZEL::PA::ERROR_NO_ERROR)
            product.snpid = {};
        products.append(product);
    }
    m_model.setProducts(products);
}

} // namespace zel::cloud::client
