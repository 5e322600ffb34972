#include "settings/options_page.h"

#include <QFile>

#include "ui_options_page.h"

Options::Options(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::Options>()) {
    m_ui->setupUi(this);
    m_ui->encodeDirEdit->setMaxLength(kMaxDirectoryChars);
    m_ui->decodeDirEdit->setMaxLength(kMaxDirectoryChars);
}

Options::~Options() = default;

void Options::SetDirectories(const DefaultDirectories& dirs) {
    m_ui->encodeDirEdit->setText(QFile::decodeName(QByteArray::fromStdString(dirs.encode)));
    m_ui->decodeDirEdit->setText(QFile::decodeName(QByteArray::fromStdString(dirs.decode)));
}

DefaultDirectories Options::Directories() const {
    return DefaultDirectories{QFile::encodeName(m_ui->encodeDirEdit->text()).toStdString(),
                              QFile::encodeName(m_ui->decodeDirEdit->text()).toStdString()};
}

#include "moc_options_page.cpp"
