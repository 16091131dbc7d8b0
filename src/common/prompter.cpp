#include "common/prompter.h"

Prompter::~Prompter() = default;

QString Prompter::applicationTitle()
{
    return QStringLiteral("工事日報管理");
}
