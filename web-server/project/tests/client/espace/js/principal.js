"use strict";
var principal = require("outils");
