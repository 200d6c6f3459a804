#pragma once

#include <QCollator>

// The order of texts that Chinese users expect: by pinyin, Latin letters without regard to case.
const QCollator& ChineseCollator();
