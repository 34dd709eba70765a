#pragma once
// The program's icons live in a Qt resource file (prefix "/icons", paths
// ":/icons/icons/<name>.png") compiled into this static library. A static
// library's resources register only when something asks for them: call
// this before building any form that shows an icon. Calling it again does
// nothing.

void loadIconResources();
