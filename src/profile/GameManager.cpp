// GameManager's data members and accessors are inline; its start-up steps live with the services
// they start. This unit keeps the header compiling on its own.
#include "profile/GameManager.h"
