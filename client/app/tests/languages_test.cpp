/*
 * Checks language switching from the requested code to the translated text. Internationalization
 * filters the code, stores a language in the Configuration, exchanges the translation and emits
 * retranslateUI, which the fixture's spy counts. In the last test the view model sits in front:
 * its languageChanged signal drives changeLanguage, and retranslateUI comes back to it and toggles
 * a workaround string. Texts are looked up through QCoreApplication, so the fixture creates an
 * application object for each test.
 */
#include "Configuration.h"
#include "i18n/I18nViewModel.h"
#include "i18n/Internationalization.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zel::cloud::client;

namespace {

// The translation file VelmoClient_de.qm lies beside the test program.
class Languages : public ::testing::Test {
protected:
    QString windowTitle() const { return QCoreApplication::translate("QQuickView", "Orvane"); }

    // QCoreApplication keeps references to argc and argv, so they are members declared ahead of it
    // and outlive it.
    int argc = 1;
    char name[32] = "client_app_tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    Configuration configuration;
    Internationalization i18n{&configuration};
    QSignalSpy retranslated{&i18n, &Internationalization::retranslateUI};
};

} // namespace

TEST_F(Languages, OnlyTextsThatLookLikeLanguageCodesAreAccepted)
{
    const std::pair<const char*, bool> cases[] = {
        {"de", true},
        {"fil", true},
        {"de_AT", true},
        {"pt-BR", true},
        {"es_419", true},
        {"d", false},
        {" de ", false},
        {"", false},
        {"german", false},
        {"../de", false},
        {"de_AT_x", false},
    };
    for (const auto& [code, accepted] : cases)
        EXPECT_EQ(Internationalization::looksLikeLanguageCode(code), accepted) << code;

    // An untrimmed " de " fails the check, so the stored language stays "en" and no retranslation
    // is signalled. Trimming is left to the caller; the view model does it.
    configuration.setApiLanguage("en");
    i18n.changeLanguage(" de ");
    EXPECT_EQ(configuration.apiLanguage(), "en");
    EXPECT_EQ(retranslated.count(), 0);
}

TEST_F(Languages, SwitchingLoadsTheFileAndFallsBackToSourceTexts)
{
    struct Step {
        const char* language;
        const char* apiLanguage;
        const char* title;
    };
    const Step steps[] = {
        {"de", "de", "Orvane (Deutsch)"},
        {"de_AT", "de", "Orvane (Deutsch)"}, // a longer code falls back to the shorter file name
        {"fr", "fr", "Orvane"}, // no file: the source texts, not the previous language
        {"de", "de", "Orvane (Deutsch)"},
    };
    // Every step must signal exactly once, "fr" included: without that signal the texts on screen
    // would stay German although no translation is loaded.
    int expectedRetranslations = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.language);
        i18n.changeLanguage(step.language);
        EXPECT_EQ(configuration.apiLanguage(), step.apiLanguage);
        EXPECT_EQ(windowTitle(), step.title);
        EXPECT_EQ(retranslated.count(), ++expectedRetranslations);
    }
}

TEST_F(Languages, TheViewModelTrimsAndRetranslatesTwice)
{
    I18nViewModel viewModel;
    QObject::connect(&viewModel, &I18nViewModel::languageChanged, &i18n, &Internationalization::changeLanguage);
    QObject::connect(&i18n, &Internationalization::retranslateUI, &viewModel, &I18nViewModel::retranslateUI);
    QSignalSpy workaround(&viewModel, &I18nViewModel::workaroundStringChanged);

    viewModel.changeLanguage(" de ");
    EXPECT_EQ(configuration.apiLanguage(), "de");
    EXPECT_EQ(windowTitle(), "Orvane (Deutsch)");
    // One language change gives two signals, first a space and then the empty string, so the value
    // really changes yet ends where it began.
    ASSERT_EQ(workaround.count(), 2);
    EXPECT_EQ(workaround[0][0].toString(), " ");
    EXPECT_EQ(workaround[1][0].toString(), "");
    EXPECT_EQ(viewModel.workaroundString(), "");
}
