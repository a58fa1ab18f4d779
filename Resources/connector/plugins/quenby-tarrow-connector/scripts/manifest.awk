# The plug-in's version, as its manifest gives it, as a JSON string.
function version(    manifest) {
    manifest = "manifest" SUBSEP "version"
    if (jparse("manifest", jslurp(ENVIRON["TARROW_MANIFEST"])) && jtype(manifest) == "s") return jraw(manifest)
    return "\"unknown\""
}
