#pragma once

#include <QCoreApplication>
#include <QString>

namespace zorvik {

// Qt's own texts (the scroll bars' and text fields' menus, the standard dialogs) in Russian,
// as every text of Zorvik is, whatever the session's language: Qt's translation from
// `folder` (Qt's translations folder by default) installed in the application. False when
// the translation is not there; Qt's texts then stay in English.
bool installRussianQtTranslation(QCoreApplication& application, const QString& folder = {});

}  // namespace zorvik
