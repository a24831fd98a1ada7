/*
 * Offers the client to remote test scripts as named keywords, which a server works through on a
 * timer tick. Session keywords are passed on as signals to the sign-in view model, and product
 * keywords look up a row by product name in one of three lists. Actions return at once without a
 * result, so a script starts a deployment and then polls the status keywords. Product keywords
 * read their models through a shared context, which has to exist as long as they can be called.
 * Named QML objects can be offered as well, once the view has loaded.
 */
#include "OVRobotXmlRpcServer.h"

#include "DeploymentOrchestrator.h"
#include "DownloadListModel.h"
#include "Keywords.h"
#include "LogInViewModel.h"
#include "ProductKeywordContext.h"
#include "ProductRows.h"

#include <QCoreApplication>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickView>

namespace zel::robot {

namespace {

using cloud::client::DownloadListModel;
using cloud::client::ProductKeywordContext;
using detail::value_ptr;

// A keyword with an answer returns it on the heap; an empty value_ptr means there is none.
value_ptr result(anyrpc::Value value) { return value_ptr(new anyrpc::Value(std::move(value))); }

// The product name: a missing or non-string argument fails in the value layer (-32401).
std::string productName(anyrpc::Value& arguments) { return arguments[0].getString(); }

// The length is passed along, so the text is not cut at an embedded zero byte, and the bytes are
// decoded as UTF-8.
QString text(anyrpc::Value& argument)
{
    return QString::fromUtf8(argument.getString(), static_cast<int>(argument.getStringLength()));
}

} // namespace

OVRobotXmlRpcServer::OVRobotXmlRpcServer() = default;

OVRobotXmlRpcServer::~OVRobotXmlRpcServer()
{
    // The product keywords use this context without checking it, so none may run from here on.
    m_productContext.reset();
}

void OVRobotXmlRpcServer::start(int port)
{
    m_server->listen(port);
    // Requests are handled only inside this tick, so keyword functions run on the timer's thread,
    // which needs a running event loop. Each call of start() would add another connection, and
    // with it another round of work per tick.
    QObject::connect(
        &m_timer, &QTimer::timeout, &m_timer, [this] { m_server->work(50); }, Qt::DirectConnection);
    // In milliseconds: a request can wait about that long before it is picked up.
    m_timer.setInterval(100);
    m_timer.start();
}

int OVRobotXmlRpcServer::port() const { return m_server->port(); }

void OVRobotXmlRpcServer::registerSessionKeywords(cloud::client::LogInViewModel& login)
{
    auto keywords = std::make_unique<cloud::client::Keywords>();
    // The default connection type is decided at each emit: a direct call if the view model lives
    // on the emitting thread, otherwise a queued one with copied strings.
    QObject::connect(keywords.get(), &cloud::client::Keywords::login, &login, &cloud::client::LogInViewModel::login);
    QObject::connect(keywords.get(), &cloud::client::Keywords::logout, &login,
        &cloud::client::LogInViewModel::logOutTriggered);
    // Moving the pointer leaves the object where it is, so the connections made above stay valid.
    m_keywords = std::move(keywords);

    // No argument of these keywords is ever logged: the sign-in carries a password.
    m_server->keywordBuilder().setName("stop_remote_server").setDocumentation("Quits the application").setFunction({}, [this](anyrpc::Value&) {
        if (m_keywords)
            QCoreApplication::quit();
        return value_ptr();
    });
    m_server->keywordBuilder().setName("login_user_to_api").setDocumentation("Logs in the given user").setFunction({"string", "string"}, [this](anyrpc::Value& arguments) {
        // Both arguments are read before the signal is emitted, so a call with a bad argument
        // fails without starting a sign-in.
        const QString password = text(arguments[1]);
        const QString username = text(arguments[0]);
        if (m_keywords)
            emit m_keywords->login(username, password);
        // The answer says nothing about whether the sign-in worked; it only means that the request
        // was passed on.
        return value_ptr();
    });
    m_server->keywordBuilder().setName("logout_user_from_api").setDocumentation("Log outs the currently logged in user").setFunction({}, [this](anyrpc::Value&) {
        if (m_keywords)
            emit m_keywords->logout();
        return value_ptr();
    });
}

// The one flag decides both the argument's description and its type, so the two lists keep the
// same length.
void OVRobotXmlRpcServer::registerProduct(const char* name, const char* documentation, bool withName,
    detail::keyword_function function)
{
    m_server->keywordBuilder()
        .setName(name)
        .setDocumentation(documentation, withName ? std::vector<std::string>{"Product name"} : std::vector<std::string>{})
        .setFunction(withName ? std::vector<std::string>{"string"} : std::vector<std::string>{}, std::move(function));
}

void OVRobotXmlRpcServer::registerProductKeywords(DownloadListModel& fullProducts, DownloadListModel& updates,
    DownloadListModel& installedProducts,
    cloud::client::DeploymentOrchestrator& orchestrator)
{
    using namespace cloud::client;
    // Set before any product keyword is registered. The keywords capture this object rather than
    // the context and look it up on each call, so a replaced context takes effect at once.
    m_productContext.reset(new ProductKeywordContext{orchestrator, fullProducts, updates, installedProducts});

    using List = DownloadListModel& (*)(ProductKeywordContext&);
    // Lambdas without captures convert to plain function pointers. Each keyword body below is thus
    // written once and told by a pointer which list to read.
    static constexpr List full = [](ProductKeywordContext& c) -> DownloadListModel& { return c.fullProductsModel; };
    static constexpr List update = [](ProductKeywordContext& c) -> DownloadListModel& { return c.updatesModel; };
    static constexpr List installed = [](ProductKeywordContext& c) -> DownloadListModel& { return c.installedProductsModel; };

    // The orchestrator lives on the worker thread: the request is queued there and the keyword returns.
    auto deploy = [this](List list) {
        return [this, list](anyrpc::Value& arguments) {
            // The name is resolved to an identifier here, before queueing, so the worker thread
            // does not touch the list model.
            const commons::DownloadID id = productDownloadId(list(*m_productContext), productName(arguments));
            DeploymentOrchestrator* target = &m_productContext->orchestrator;
            // The queued function holds copies of the pointer and the identifier. With the target
            // as context object, it runs on the target's thread.
            QMetaObject::invokeMethod(
                target, [target, id] { target->deploy(id); }, Qt::QueuedConnection);
            return value_ptr();
        };
    };
    auto count = [this](List list) {
        return [this, list](anyrpc::Value&) { return result(anyrpc::Value(static_cast<std::int32_t>(list(*m_productContext).rowCount()))); };
    };
    auto listed = [this](List list) {
        return [this, list](anyrpc::Value& arguments) {
            return result(anyrpc::Value(findProductRow(list(*m_productContext), productName(arguments)).isValid()));
        };
    };
    auto status = [this](List list) {
        return [this, list](anyrpc::Value& arguments) {
            return result(anyrpc::Value(static_cast<std::int32_t>(productStatus(list(*m_productContext), productName(arguments)))));
        };
    };
    // The predicate judges the same status number that the status keywords return, so both kinds
    // of answer agree for a given row.
    auto test = [this](List list, bool (*holds)(int)) {
        return [this, list, holds](anyrpc::Value& arguments) {
            return result(anyrpc::Value(holds(productStatus(list(*m_productContext), productName(arguments)))));
        };
    };

    // Scripts call these keywords by their text, so a changed name breaks them without any compile
    // error.
    registerProduct("deploy_not_installed_product", "Run the product installer from the \"Not installed\" list", true, deploy(full));
    registerProduct("number_of_not_installed_products", "Returns the number of products in the \"Not installed\" list", false, count(full));
    registerProduct("has_full_product_deployment_finished", "Returns if the full deployment has finished", true,
        test(full, hasFullDeploymentFinished));
    registerProduct("has_full_product_deployment_succeeded", "Returns if the full deployment succeeded", true,
        test(full, hasFullDeploymentSucceeded));
    registerProduct("get_full_product_deployment_status", "Returns the status of the full product deployment", true, status(full));
    registerProduct("is_not_installed_product_available", "Returns if the product is listed in the \"Not installed\" list", true,
        listed(full));
    registerProduct("deploy_update", "Run the product installer from the \"Available updates\" list", true, deploy(update));
    registerProduct("number_of_available_updates", "Returns the number of products in the \"Available updates\" list", false,
        count(update));
    // Updates are judged by their installation stage, with predicates of their own, while the full
    // products above are judged by the whole deployment.
    registerProduct("has_update_installation_finished",
        "Returns if the installation stage for the update deployment has finished", true,
        test(update, hasUpdateInstallationFinished));
    registerProduct("has_update_installation_succeeded",
        "Returns if the installation stage for the update deployment has succeeded", true,
        test(update, hasUpdateInstallationSucceeded));
    registerProduct("get_update_deployment_status", "Returns status of the update deployment", true, status(update));
    registerProduct("is_update_available", "Returns if a product update is available", true, listed(update));
    registerProduct("is_product_installed", "Returns if the product is installed", true, listed(installed));
}

void OVRobotXmlRpcServer::addQmlObjectKeywords(QQuickView& view, QQmlPropertyMap& backend)
{
    // Done before the root is checked, so the backend's properties are offered even if the view
    // has no root object.
    m_server->addPropertyMap(backend);
    QObject* root = view.rootObject();
    if (!root)
        return;
    // findChildren() searches all levels below the root but leaves out the root itself, which is
    // why it is appended. The list is a snapshot: objects that QML creates later are not in it.
    QList<QObject*> objects = root->findChildren<QObject*>();
    objects.append(root);
    for (QObject* object : objects)
        if (!object->objectName().isEmpty())
            m_server->addObject(object->objectName(), object);
}

} // namespace zel::robot
