// A folder the check has never heard of is held to the logic rules.
#include <QLabel>
