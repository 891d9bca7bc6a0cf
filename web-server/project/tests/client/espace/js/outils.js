QV.outils = { version: 1 };
