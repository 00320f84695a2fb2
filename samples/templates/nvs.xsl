<?xml version="1.0" encoding="iso-8859-1"?>
<!-- The items of nvs.xml: network variable types. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="items[nvt]">
    <table class="items">
      <tr><th>Type</th><th>Index</th><th>Description</th><th>Structure</th><th>Formats</th></tr>
      <xsl:for-each select="nvt">
        <tr id="{@id}">
          <td class="item-name"><xsl:value-of select="@id"/><xsl:call-template name="obsolete"/></td>
          <td><xsl:value-of select="@idx"/></td>
          <td><xsl:call-template name="labels"/><xsl:call-template name="hint"><xsl:with-param name="id" select="@id"/></xsl:call-template><xsl:apply-templates select="refs"/></td>
          <td><xsl:call-template name="type-cell"/></td>
          <td><xsl:apply-templates select="formats"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
