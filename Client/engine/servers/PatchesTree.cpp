/*
 * Reads the patch history through the XML saver and answers chain queries by building a PatchGraph
 * for each call, so nothing is kept between queries.
 */
#include "engine/servers/PatchesTree.h"

#include "base/xml/ObjectRef.h"
#include "base/xml/XMLChunkSaver.h"
#include "base/xml/XmlExchange.h"
#include "engine/servers/PatchGraph.h"

void UpdateItem::Exchange(IXmlSaver& saver) {
    // Each field is exchanged under an element named after it.
    XmlBool(saver, "beaten", 0, &beaten);
    XmlInt(saver, "varaRurezodID", 0, &varaRurezodID);
    XmlInt(saver, "weight", 0, &weight);
    XmlWideText(saver, "patchedTo", patchedTo);
    XmlWideText(saver, "torrentFile", torrentFile);
}

void VersionItem::Exchange(IXmlSaver& saver) {
    XmlWideText(saver, "versionNumber", versionNumber);
    XmlBool(saver, "isCritical", 0, &isCritical);
    // The updates array is exchanged only when its child scope opens; otherwise the list stays as
    // it was.
    if (XmlChildScope list(saver, "updates"); list) XmlArray(saver, "updates", updates);
}

void PatchesTree::Serialize(IXmlSaver& saver) {
    XmlWideText(saver, "ripTorrentFile", ripTorrentFile);
    XmlWideText(saver, "versionFile", versionFile);
    XmlWideText(saver, "repairInstallerFile", repairInstallerFile);
    XmlWideText(saver, "oldVersionNumber", oldVersionNumber);
    if (XmlChildScope list(saver, "versions"); list) XmlArray(saver, "versions", versions);
}

RefPtr<PatchesTree> PatchesTree::Load(CDataStream* stream) {
    ObjectRef<CXMLChunkSaver> saver(CXMLChunkSaver::Open(stream, CXMLChunkSaver::kRead, String()));
    // A stream the XML reader cannot open gives null.
    if (!saver) return nullptr;
    RefPtr<PatchesTree> tree(new PatchesTree());
    tree->Serialize(*saver);
    // The three file names are the only fields required, so a history without versions still
    // loads.
    if (tree->ripTorrentFile.IsEmpty() || tree->versionFile.IsEmpty() || tree->repairInstallerFile.IsEmpty())
        return nullptr;
    return tree;
}

bool PatchesTree::FindPath(const PatchesTree& tree, const WideString& installed, Vector<UpdateItem>& updates,
                           WideString& latest, const PastAnnounced& stopPast, const LeadsOn& leadsOn) {
    const PatchGraph graph(tree, leadsOn);
    // latest is set even when no chain is found.
    latest = graph.Latest();
    return graph.FindPath(installed, updates, stopPast);
}

bool PatchesTree::CheckChain(const PatchesTree& tree, const WideStringVector& chain, const LeadsOn& leadsOn) {
    const PatchGraph graph(tree, leadsOn);
    // Each consecutive pair is checked, so a list of one or no versions passes. For example,
    // ["1","2","3"] passes when 1's chosen patch leads to 2 and 2's leads to 3. varaRurezodID and
    // stopPast play no part here.
    for (std::size_t i = 0; i + 1 < chain.Size(); ++i) {
        const UpdateItem* choice = graph.ChosenUpdate(chain[i]);
        if (!choice || !choice->patchedTo.Equals(chain[i + 1])) return false;
    }
    return true;
}
